#pragma once
// Switching a control on or off so that it also looks it: edit-like controls
// become read-only and take the button-face colours while off.
class QWidget;

void EnableControl(QWidget* control);
void DisableControl(QWidget* control);
