// SPDX-License-Identifier: MIT
#include "core/common/unique_fd.h"

#include <functional>
#include <utility>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A pipe whose write end is what the owners under test hold: the read end sees the end of the
// stream once the write end is closed, whatever number the kernel hands out next.
struct Pipe {
    // Owned, so the read end closes with the struct. The write end is a plain number because the
    // owners under test take it over.
    UniqueFd read;
    int write = -1;

    // O_NONBLOCK matters to writeEndOpen(): with the write end open and the pipe empty, a blocking
    // read would hang the test.
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        read.reset(fds[0]);
        write = fds[1];
    }
    // Nothing is ever written to the pipe, so read() gives -1 while a write end is open and 0, the
    // end of the stream, once it is closed. Asking the pipe rather than the number avoids being
    // misled when the kernel reuses a closed descriptor.
    bool writeEndOpen() const {
        char c;
        return ::read(read.get(), &c, 1) != 0;
    }
};

TEST(UniqueFd, ClosesWhenItsLastOwnerLetsGoAndNotBefore) {
    struct Case {
        const char* name;
        // Hands `pipe.write` through owners; it must be closed when this returns.
        std::function<void(const Pipe& pipe)> run;
    };
    const Case cases[] = {
        {"owner destroyed",                               [](const Pipe& pipe) { UniqueFd owner(pipe.write); }},
        {"moved on: only the last owner closes",
         [](const Pipe& pipe) {
             UniqueFd first(pipe.write);
             {
                 UniqueFd second(std::move(first));
                 UniqueFd third;
                 // The number has now gone from first to second to third. The two scopes below
                 // build owners from the emptied ones and destroy them at once: had a move left
                 // the number behind, the pipe would close there.
                 third = std::move(second);
                 { UniqueFd emptied = std::move(first); }
                 { UniqueFd emptied = std::move(second); }
                 EXPECT_TRUE(pipe.writeEndOpen());
                 EXPECT_EQ(third.get(), pipe.write);
             }
         }                                                                                                    },
        {"assigned over: the one held is closed at once",
         [](const Pipe& pipe) {
             UniqueFd owner(pipe.write);
             owner = UniqueFd();
             EXPECT_FALSE(pipe.writeEndOpen());
         }                                                                                                    },
        {"reset to the one held: kept",
         [](const Pipe& pipe) {
             UniqueFd owner(pipe.write);
             // Closing the old descriptor before taking the new one would leave the owner with a
             // dead number here.
             owner.reset(pipe.write);
             EXPECT_TRUE(pipe.writeEndOpen());
         }                                                                                                    },
        {"released: the caller closes it",
         [](const Pipe& pipe) {
             int raw = -1;
             {
                 UniqueFd owner(pipe.write);
                 raw = owner.release();
                 // The owner is now empty, so its destructor at the end of this scope must leave
                 // the pipe alone.
                 EXPECT_FALSE(owner.isOpen());
             }
             EXPECT_TRUE(pipe.writeEndOpen());
             ::close(raw);
         }                                                                                                    },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe pipe;
        c.run(pipe);
        // Checked after every case, so a descriptor that was kept open too long fails as well as
        // one closed too early.
        EXPECT_FALSE(pipe.writeEndOpen());
    }
}

}  // namespace
