// SPDX-License-Identifier: MIT
#include "ui_bench_main.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "ui/design/design_system.h"

namespace {

// A function-local static is built on the first call, so a hook registered by another file's
// namespace-scope initialiser finds it ready, whatever order the files are initialised in.
UiBenchHooks& hooks() {
    static UiBenchHooks registered;
    return registered;
}

void run(const std::function<void()>& hook) {
    if (hook) {
        hook();
    }
}

}  // namespace

bool setUiBenchHooks(UiBenchHooks registered) {
    hooks() = std::move(registered);
    return true;
}

int main(int argc, char** argv) {
    run(hooks().beforeApplication);
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installDesignSystem(app);
    run(hooks().withApplication);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    run(hooks().afterRun);
    benchmark::Shutdown();
    return 0;
}
