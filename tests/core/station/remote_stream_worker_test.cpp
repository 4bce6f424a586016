// SPDX-License-Identifier: MIT
// The stream worker's I/Q file: however a recording ends, its descriptor is closed.
#include "core/station/remote_stream_worker.h"

#include <memory>
#include <utility>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/common/unique_fd.h"
#include "core/station/remote_stream_link.h"
#include "station_test_support.h"

namespace {

// A pipe standing in for the I/Q file: its read end sees the end of the stream once the write
// end, the worker's file, is closed.
struct Pipe {
    UniqueFd read;
    UniqueFd write;

    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        read.reset(fds[0]);
        write.reset(fds[1]);
    }
    bool writeEndOpen() const {
        char c;
        return ::read(read.get(), &c, 1) != 0;
    }
};

// A recording without a file name: nothing to describe when it ends, but the file still closes.
StreamCommand openUnnamed(Pipe& pipe) {
    return StreamCommand::openIq(std::move(pipe.write), QString(), RemoteIQKind::Narrow,
                                 145'500'000.0, QDateTime::currentDateTime());
}

TEST(StreamWorkerIq, AnUnnamedRecordingsFileIsClosedHoweverItEnds) {
    stationtest::app();
    enum class End { FinishCommand, NextRecording, WorkerGone, NeverDelivered };
    const struct {
        const char* name;
        End end;
    } cases[] = {
        {"finished",                           End::FinishCommand },
        {"replaced by the next recording",     End::NextRecording },
        {"the worker ends",                    End::WorkerGone    },
        {"the command never reaches a worker", End::NeverDelivered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe pipe;
        Pipe next;
        auto link = std::make_shared<StreamLink>();
        if (c.end == End::NeverDelivered) {
            link->postCommand(openUnnamed(pipe));
            link.reset();
        } else {
            auto worker = std::make_unique<RemoteStreamWorker>(link, StationTiming(),
                                                               QStringLiteral("Test station"));
            link->postCommand(openUnnamed(pipe));
            worker->drainCommands();
            EXPECT_TRUE(pipe.writeEndOpen());
            switch (c.end) {
                case End::FinishCommand:
                    link->postCommand(StreamCommand::finishIq());
                    break;
                case End::NextRecording:
                    link->postCommand(openUnnamed(next));
                    break;
                case End::WorkerGone:
                case End::NeverDelivered:
                    worker.reset();
                    break;
            }
            if (worker) {
                worker->drainCommands();
                EXPECT_FALSE(pipe.writeEndOpen());
                if (c.end == End::NextRecording) {
                    EXPECT_TRUE(next.writeEndOpen());  // the new recording's file stays open
                }
            }
        }
        EXPECT_FALSE(pipe.writeEndOpen());
        EXPECT_TRUE(link == nullptr || link->takeEvents().empty());  // nothing reported saved
    }
}

}  // namespace
