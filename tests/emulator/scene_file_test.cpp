// SPDX-License-Identifier: MIT
// Scene files: the shipped demo scene reads as intended, and every kind of bad line is refused
// with a message naming the line, leaving what was there before untouched.
#include <clocale>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <libusb.h>

#include "msi_emulator.h"
#include "scoped_env.h"

namespace {

// The tests reach the scene reader by three routes: parseSceneFile on this shipped path,
// parseSceneText on strings written in the test, and loadSceneFile, which also puts its devices on
// the emulated bus. The first two fill a caller's SceneFile and return false with a message on
// failure, so they need no bus at all. Only the last part of the bad-line test touches the bus,
// and it looks at the result through libusb.
const std::string kDemo = std::string(SONDRELIX_SCENES_DIR) + "/demo.scene";

// Pins the demo scene's contents by count and by a few exact values, so an edit to demo.scene that
// adds or drops a statement has to be matched here.
TEST(SceneFile, DemoSceneHoldsALivelyBand) {
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneFile(kDemo, &file, &error)) << error;
    // ASSERT rather than EXPECT, because devices[0] on the next line would read past the end of an
    // empty vector.
    ASSERT_EQ(file.devices.size(), 1u);
    const msiemu::SceneDevice& rx = file.devices[0];
    EXPECT_TRUE(rx.receiver);
    // Noise, 7 stations, 3 airband, 4 + 2 voice channels, 1 digital carrier, 5 aircraft.
    EXPECT_EQ(rx.scene.sources.size(), 1u + 7 + 3 + 6 + 1 + 5);
    // Guards the fixed indexes 0 and 2 used below.
    ASSERT_EQ(rx.aircraft.size(), 5u);
    for (const auto& f : rx.aircraft) {
        SCOPED_TRACE(f.callsign);
        EXPECT_FALSE(f.callsign.empty());
        EXPECT_NEAR(f.latDeg, 52.0, 0.5);
        EXPECT_NEAR(f.lonDeg, 0.0, 1.0);
        EXPECT_EQ(f.repeatS, 900.0);
    }
    EXPECT_EQ(rx.aircraft[0].icao, 0x406A1Bu);
    EXPECT_EQ(rx.aircraft[0].callsign, "DMO101");
    // The sign must survive parsing: a negative rate is a descent.
    EXPECT_EQ(rx.aircraft[2].verticalRateFpm, -1200.0);
}

// A program under a decimal-comma locale still reads "lat=52.05" as the scene means it.
TEST(SceneFile, NumbersReadTheSameUnderADecimalCommaLocale) {
    // Copied into a string at once, since the pointer setlocale returns may be overwritten by the
    // next setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null return means the locale was not changed, so skipping here leaves nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    }
    msiemu::SceneFile file;
    std::string error;
    // The result is kept and the locale put back before anything is asserted: a failing ASSERT
    // returns from the test and would leave the German locale on for the tests that follow in this
    // process.
    const bool parsed = msiemu::parseSceneFile(kDemo, &file, &error);
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(parsed) << error;
    ASSERT_EQ(file.devices.size(), 1u);
    ASSERT_EQ(file.devices[0].aircraft.size(), 5u);
    // Exact comparison is intended. A reader that obeyed the locale would stop at the point and
    // give 52, and one that rounded differently from the compiler would fail here too.
    EXPECT_EQ(file.devices[0].aircraft[0].latDeg, 52.05);
    EXPECT_EQ(file.devices[0].aircraft[0].lonDeg, -0.35);
}

// Runs each bad text through parseSceneText against a pre-filled SceneFile, then repeats the idea
// with loadSceneFile and a device already on the bus.
TEST(SceneFile, BadLinesAreNamedAndNothingIsChanged) {
    struct Row {
        const char* name;
        // A std::string, not a pointer, because one row builds its text with 65 repeated
        // characters.
        std::string text;
        const char* message;
    };
    // Lines count from 1, so a statement right after "receiver" is reported as scene:2. Several
    // rows sit just past a limit: "NINE CHRS" is 9 characters where 8 fit, pty=32 follows 31, and
    // icao=1000000 is hexadecimal FFFFFF plus one.
    const Row rows[] = {
        {"unknown_statement",     "receiver\nfm freq=1e8\nradar x=1\n",
         "scene:3: unknown statement \"radar\""                                                                         },
        {"unknown_key",           "receiver\nfm freq=1e8 frq=2\n",              "scene:2: fm: unknown key \"frq\""      },
        {"typo_in_old_statement", "receiver\ntone freq=1e8 lvl=-60\n",
         "scene:2: tone: unknown key \"lvl\""                                                                           },
        {"key_twice",             "receiver\nnfm freq=1e8 freq=2e8\n",          "scene:2: nfm: freq is given twice"     },
        {"quote_not_closed",      "receiver\nfm freq=1e8 ps=\"OPEN\n",
         "scene:2: the quote after ps= is not closed"                                                                   },
        {"missing_frequency",     "receiver\nfm ps=X\n",                        "scene:2: fm: freq is missing"          },
        {"not_a_number",          "receiver\nam freq=118.7MHz\n",
         "scene:2: am: freq=118.7MHz is not a number"                                                                   },
        {"infinite",              "receiver\nnfm freq=inf\n",                   "scene:2: nfm: freq=inf is not a number"},
        {"not_a_number_nan",      "receiver\ndigital freq=1e8 width=nan\n",     "width=nan is not a number"             },
        {"name_too_long",         "receiver\nfm freq=1e8 ps=\"NINE CHRS\"\n",
         "scene:2: fm: ps is longer than 8 characters"                                                                  },
        {"text_too_long",         "receiver\nfm freq=1e8 rt=" + std::string(65, 'x') + "\n",
         "fm: rt is longer than 64 characters"},
        {"control_character",                       "receiver\nfm freq=1e8 ps=\"A\tB\"\n",
         "may hold only printable ASCII"                             },
        {"pty_out_of_range",                       "receiver\nfm freq=1e8 pty=32\n",                                                  "fm: pty=32 is outside 0 to 31"      },
        {"bad_style",                       "receiver\nfm freq=1e8 style=jazz\n",
         "fm: style=jazz is not music or speech"                                },
        {"bad_flag",                       "receiver\nfm freq=1e8 stereo=maybe\n",                                                          "stereo=maybe is not yes or no"     },
        {"on_without_off",                       "receiver\nnfm freq=1e8 on=3\n",                                                    "scene:2: nfm: off is missing"                                 },
        {"negative_off",                       "receiver\nam freq=1e8 on=3 off=-1\n",                                                      "am: off=-1 is outside 0 to 3600" },
        {"fractional_seed",                       "receiver\nnfm freq=1e8 seed=1.5\n",
         "nfm: seed=1.5 is not a whole number"                                },
        {"turn_past_the_turns",                       "receiver\nnfm freq=1e8 on=3 off=9 turns=2 turn=3\n",
         "nfm: turn=3 is outside 1 to 2"},
        {"fractional_turns",                       "receiver\nam freq=1e8 on=3 off=9 turns=1.5\n",
         "am: turns=1.5 is not a whole number"                                         },
        {"digital_too_narrow",                       "receiver\ndigital freq=1e8 width=10\n",                                                "width=10 is outside"},
        {"zero_address",                       "receiver\naircraft icao=0 lat=52 lon=0\n",
         "scene:2: aircraft: icao=0 is not hexadecimal 1 to FFFFFF"                                            },
        {"address_too_big",                       "receiver\naircraft icao=1000000 lat=52 lon=0\n",
         "icao=1000000 is not"},
        {"address_not_hex",                       "receiver\naircraft icao=4G0001 lat=52 lon=0\n",                                                   "icao=4G0001 is not"                                             },
        {"lower_case_callsign",                       "receiver\naircraft icao=1 callsign=dmo1 lat=52 lon=0\n",
         "aircraft: callsign=\"dmo1\" may hold only A-Z, 0-9 and spaces"},
        {"latitude_past_the_pole",                       "receiver\naircraft icao=1 lat=91 lon=0\n",
         "aircraft: lat=91 is outside -90 to 90"                                                        },
        {"no_longitude",                       "receiver\naircraft icao=1 lat=52\n",                                                      "aircraft: lon is missing"},
        {"too_fast",                       "receiver\naircraft icao=1 lat=52 lon=0 speed=5000\n",
         "speed=5000 is outside"                                           },
        {"before_receiver",                       "device\nfm freq=1e8\n",                                                   "scene:2: \"fm\" before any receiver"  },
        {"long_value_is_cut_in_message",
         "receiver\nam freq=11111111111111111111111111111111111111111111111111x\n",                                      "is not a number"                                      },
    };
    testsupport::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::SceneFile file;
        // No row declares more than one device, so a parser that cleared the vector or stored a
        // partial result would leave 0 or 1 here, or add to make 4, but not 3.
        file.devices.resize(3);  // must come back as it was
        std::string error;
        EXPECT_FALSE(msiemu::parseSceneText(row.text, "scene", &file, &error));
        // A substring search, so rows may give only the telling part of the message and leave out
        // the "scene:2:" prefix.
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
        EXPECT_LT(error.size(), 200u) << "messages stay short";
        EXPECT_EQ(file.devices.size(), 3u);
    }

    // A bad file leaves the emulated bus as it was: the receiver already there stays.
    msiemu::reset();
    // Bus 3 appears nowhere in the bad file, which uses 1 and 2, so the bus number read back below
    // tells whose device survived.
    msiemu::addDevice({.bus = 3, .address = 9, .ports = {4}});
    const std::string path = dir.file("bad.scene");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded. Two valid receivers come before the bad third line: a loader that
    // added devices as it read would already have put them on the bus.
    std::ofstream(path) << "receiver bus=1\nreceiver bus=2\nfm freq=1e8 ps=\"TOO LONG NAME\"\n";
    std::string error;
    EXPECT_FALSE(msiemu::loadSceneFile(path, &error));
    // Matches only the end of the path, as the directory differs from run to run.
    EXPECT_NE(error.find("bad.scene:3:"), std::string::npos) << error;
    libusb_context* ctx = nullptr;
    ASSERT_EQ(libusb_init(&ctx), 0);
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    // A negative count is a libusb error, and list[0] is read next, so this has to stop the test.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(libusb_get_bus_number(list[0]), 3);
    // The 1 drops the reference held on each device as the list is freed; this must happen before
    // libusb_exit.
    libusb_free_device_list(list, 1);
    libusb_exit(ctx);
}

// A hash starts a comment outside quotes but is plain text inside them. If it cut the line at
// "Call #1 now", the quote would be left open and the parse would fail.
TEST(SceneFile, QuotedValuesKeepSpacesAndHashes) {
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneText(
        "receiver  # the first\n"
        "fm freq=99e6 ps=\"NEWS 99\" rt=\"Call #1 now\"   # comment after a quote\n"
        "aircraft icao=abc123 callsign=\"BA 12\" lat=-33.5 lon=151 track=360\n",
        "scene", &file, &error))
        << error;
    ASSERT_EQ(file.devices.size(), 1u);
    // One source for the station and one for the aircraft: an aircraft counts both here and in the
    // aircraft list.
    EXPECT_EQ(file.devices[0].scene.sources.size(), 2u);
    ASSERT_EQ(file.devices[0].aircraft.size(), 1u);
    // Lower-case hexadecimal is accepted for the address, unlike a lower-case callsign, which the
    // table above expects to be refused.
    EXPECT_EQ(file.devices[0].aircraft[0].icao, 0xABC123u);
    EXPECT_EQ(file.devices[0].aircraft[0].callsign, "BA 12");
}

}  // namespace
