// SPDX-License-Identifier: MIT
#include "ui/design/coalesced_call.h"

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "ui_test_app.h"

namespace {

// One turn of the event loop: what was posted before it, not what it posts itself.
void turn() {
    QCoreApplication::sendPostedEvents();
}

}  // namespace

// Each turn's requests ('r') and cancels ('c') are made in order before the turn runs.
TEST(CoalescedCall, OneCallPerTurn) {
    uiTestApp();
    struct Row {
        const char* name;
        std::vector<const char*> turns;
        int asksAgainDuringCall;  // requests the call itself makes, one per call
        std::vector<int> callsAfter;
    };
    const Row rows[] = {
        {"nothing_asked",             {"", ""},      0, {0, 0}   },
        {"many_requests_one_call",    {"rrrrr", ""}, 0, {1, 1}   },
        {"each_turn_its_own_call",    {"r", "rr"},   0, {1, 2}   },
        {"cancelled",                 {"rc", ""},    0, {0, 0}   },
        {"cancelled_and_asked_again", {"rcr", ""},   0, {1, 1}   },
        {"asked_during_the_call",     {"r", "", ""}, 1, {1, 2, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QObject owner;
        int asksLeft = row.asksAgainDuringCall;
        CoalescedCall* call = nullptr;
        call = new CoalescedCall(
            [&] {
                if (asksLeft > 0) {
                    --asksLeft;
                    call->request();
                }
            },
            &owner);
        for (size_t t = 0; t < row.turns.size(); ++t) {
            for (const char* op = row.turns[t]; *op != '\0'; ++op) {
                if (*op == 'r') {
                    call->request();
                } else {
                    call->cancel();
                }
            }
            turn();
            EXPECT_EQ(call->callCount(), row.callsAfter[t]) << "after turn " << t;
        }
        EXPECT_FALSE(call->isPending());
    }
}

TEST(CoalescedCall, GoesWithItsOwnerUnserved) {
    uiTestApp();
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    auto* call = new CoalescedCall([&] { ++calls; }, owner.get());
    call->request();
    owner.reset();
    turn();
    EXPECT_EQ(calls, 0);
}
