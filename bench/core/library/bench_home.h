// SPDX-License-Identifier: MIT
// Points HOME and the XDG folders at a scratch folder before anything reads them, so the
// benchmarks never write into the user's own library, recordings or thumbnails.
#pragma once

#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace benchhome {

inline int run(int argc, char** argv) {
    QTemporaryDir scratch;
    const std::string home = scratch.path().toStdString();
    for (const char* sub : {"/.local/share", "/Music", "/Downloads", "/tmp"}) {
        QDir().mkpath(QString::fromStdString(home + sub));
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_MUSIC_DIR", (home + "/Music").c_str(), 1);
    setenv("XDG_DOWNLOAD_DIR", (home + "/Downloads").c_str(), 1);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchhome
