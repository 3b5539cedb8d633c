#pragma once
// One page of the main window's page control. The main window knows its pages
// only through this: it calls refresh() when a page becomes the visible one
// and on Update_, and tick() on every Timer1 turn while the page is visible.
#include <QWidget>
#include <functional>

class ControllerIdentity;
class ControllerMemory;
class CommandEngine;
class EngineHost;
class NamesStore;
class Settings;
struct LiveStatus;

class Page : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Cells and fields recomputed from the configuration.
    virtual void refresh() = 0;
    // Timer1 (500 ms) while visible; pages with live contents repaint here.
    virtual void tick() { }
};

// What a page may reach. The host's MessageDlg is the one modal box of the
// program (tests answer it); pages never talk to the port, they queue
// commands on the engine.
struct PageContext {
    ControllerMemory& memory;
    NamesStore& names;
    ControllerIdentity& identity;
    CommandEngine& engine;
    LiveStatus& live;
    Settings& settings;
    EngineHost& host;
    bool serviceMode = false;
    // The modal wait window of the shell ("Usuwanie" while a siren is
    // deleted); returns once the window has closed itself.
    std::function<void(const QString& caption)> showProgress {};
};
