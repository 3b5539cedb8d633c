/*
 * Implements every EngineHost callback by appending its argument to a public list or bumping a
 * counter, so a test drives the engine and then inspects these members. Callbacks whose order
 * matters (status updates, both traces, messages, progress bar set and clear, stale notices) also
 * append a short tag to events, which gives one ordered log across kinds. MessageDlg records the
 * question, runs the optional onMessage hook, then takes the next scripted answer or falls back to
 * DefaultAnswer. RawCommand returns whatever rawCommand holds at that moment.
 */
#pragma once
// An EngineHost that records every call and answers modal questions from a
// script, so protocol tests can see what the user would have seen.
#include "link/frame.h"
#include "protocol/enginehost.h"

#include <QList>
#include <QStringList>
#include <functional>

class RecordingHost : public EngineHost
{
public:
    struct Message {
        QString text;
        MsgKind kind;
        MsgButtons buttons;
    };

    // Answers handed out in order; when none is left, DefaultAnswer.
    QList<MsgAnswer> answers;
    // Returned by every MessageDlg once answers is empty, so a test that scripts nothing gets this
    // answer to every question.
    MsgAnswer DefaultAnswer = MsgAnswer::No;
    // Runs inside MessageDlg, after recording and before answering.
    std::function<void(const Message&)> onMessage;
    // Handed back unchanged by each RawCommand call; a test assigns it to change what the engine
    // gets.
    ShortBytes rawCommand { 0x02 };

    QList<Message> messages;
    QList<ShortBytes> statusFrames; // empty entries = not-connected updates
    QStringList memo1, memo4, memo5;
    QStringList refusals;
    QList<ShortBytes> traceA0, trace90, newDevice, levels, charts;
    QList<int> rfLevels;
    QList<std::pair<int, int>> sirensDeleted;
    QList<uint32_t> deletedSirenSerials;
    QList<std::pair<int, int>> pbarSets;
    QList<int> pbarPositions;
    int pbarClears = 0;
    int updates = 0;
    int blinks = 0;
    // Every call in order, as short tags ("STAT", "STAT-", "MSG", "PBAR_SET", ...).
    QStringList events;

    // Counts the empty frames, which stand for not-connected updates; decodedStatusCount is the
    // rest, so three frames with one empty give 1 and 2.
    int notConnectedCount() const
    {
        int n = 0;
        for (const auto& f : statusFrames)
            n += f.isEmpty() ? 1 : 0;
        return n;
    }
    int decodedStatusCount() const { return int(statusFrames.size()) - notConnectedCount(); }
    // Substring match over each memo1 line, stopping at the first hit; an empty memo1 gives false.
    bool memo1Contains(const QString& part) const
    {
        for (const auto& l : memo1)
            if (l.contains(part))
                return true;
        return false;
    }

    void STATupdate(const ShortBytes& frame) override
    {
        statusFrames << frame;
        events << (frame.isEmpty() ? QStringLiteral("STAT-") : QStringLiteral("STAT"));
    }
    void Memo1Add(const QString& line) override { memo1 << line; }
    void ShowRefusal(const QString& why) override { refusals << why; }
    void Memo4Add(const QString& line) override { memo4 << line; }
    void Memo5Add(const QString& line) override { memo5 << line; }
    void DecodeTraceA0(const ShortBytes& b) override
    {
        traceA0 << b;
        events << QStringLiteral("A0");
    }
    void DecodeTrace90(const ShortBytes& p) override
    {
        trace90 << p;
        events << QStringLiteral("90");
    }
    MsgAnswer MessageDlg(const QString& text, MsgKind kind, MsgButtons buttons) override
    {
        // The message is stored and tagged before onMessage runs, so the hook already finds this
        // call in messages and events.
        const Message m { text, kind, buttons };
        messages << m;
        events << QStringLiteral("MSG");
        if (onMessage)
            onMessage(m);
        // takeFirst removes the answer it returns, so each scripted answer is used once in order:
        // answers {Yes, Cancel} give Yes, then Cancel, then DefaultAnswer for every later
        // question.
        return answers.isEmpty() ? DefaultAnswer : answers.takeFirst();
    }
    void PBar_set(int min, int max) override
    {
        pbarSets << std::pair { min, max };
        events << QStringLiteral("PBAR_SET");
    }
    void PBar_clr() override
    {
        ++pbarClears;
        events << QStringLiteral("PBAR_CLR");
    }
    // PBar_position, Update_ and BlinkLamp add no tag to events, so a test cannot see where they
    // fell among the tagged calls.
    void PBar_position(int p) override { pbarPositions << p; }
    void Update_() override { ++updates; }
    void BlinkLamp() override { ++blinks; }
    QStringList stale; // why the panel shows not connected while frames come
    void LinkStale(const QString& why) override
    {
        stale << why;
        events << QStringLiteral("STALE");
    }
    // These four callbacks also leave events untouched and only keep their argument.
    void Rx_NEW_DEVICE(const ShortBytes& p) override { newDevice << p; }
    void LevelReply(const ShortBytes& p) override { levels << p; }
    void RfLevel(uint8_t level) override { rfLevels << level; }
    void Wykres(const ShortBytes& frame) override { charts << frame; }
    // Index and progress go into one list and the serial into another at the same position, so
    // entry k of both describes the same call.
    void SirenDeleted(int index, int progress, uint32_t serial) override
    {
        sirensDeleted << std::pair { index, progress };
        deletedSirenSerials << serial;
    }
    ShortBytes RawCommand() override { return rawCommand; }
};
