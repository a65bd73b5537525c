#pragma once

#include <QMap>
#include <QString>
#include <functional>

#include "bench/BenchSupport.h"

// The window's figures of one fresh child on a catalogue, a file path or a server's
// connection string. lean: the opening and refreshes only; open: the opening alone,
// on every category.
using ServerWindowChild =
    std::function<QMap<QString, double>(const QString& catalogue, bool lean, bool open)>;

struct ServerWindowFigures {
    double open = 0, refresh = 0, search = 0, rows = 0, peak = 0;
};

// Starts a server as the tests do, moves the generated catalogue master onto it and
// writes the server's figures beside the file engine's of the same run; skips with a
// message when no server can be started.
void RunServerBench(const QString& dir, const QString& master, int records, const QString& clip,
                    const ServerWindowChild& window, pellmora::bench::TFigures& f);
