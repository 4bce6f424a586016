// SPDX-License-Identifier: MIT
// Scans of a receiver driven past full scale, on the emulated receiver's rendering of a scene on
// a clock of its own: the overload scene (the demo scene's broadcast band 20 dB stronger) at the
// scan's gain, and the demo scene at the 96 dB an automatic gain reaches over a quiet channel.
// The clipping's products would read as dozens of stations and channels; the hops it spoils
// observe nothing, so the log holds no transmitter that is not on the air.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/radio/presets.h"
#include "scene_frequencies.h"
#include "scene_scan.h"

namespace {

TEST(Overload, TheLogHoldsNothingThatIsNotOnTheAir) {
    struct Row {
        const char* name;
        const char* scene;
        QStringList bands;
        double gainDb;
    };
    const Row rows[] = {
        {"overload_scene_at_the_scan_gain",
         "overload.scene",                                {QStringLiteral("fm")},
         scannertest::SceneScan::kGainDb                                                                   },
        {"demo_scene_at_96_dB",             "demo.scene", {QStringLiteral("fm"), QStringLiteral("air")}, 96},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = std::string(SONDRELIX_SCENES_DIR) + "/" + row.scene;
        msiemu::SceneFile file;
        std::string error;
        ASSERT_TRUE(msiemu::parseSceneFile(path, &file, &error)) << error;
        ASSERT_EQ(file.devices.size(), 1u);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        scannertest::SceneScan scan(file.devices[0].scene, row.bands,
                                    folder.filePath(QStringLiteral("activity.json")), row.gainDb);
        scan.run(20);

        EXPECT_GT(scan.scanner().snapshot().clippedHops, 0);
        std::set<double> onAir;
        for (const QString& band : row.bands) {
            const std::set<double> in = testsupport::sceneTransmitters(
                path, [preset = Presets::byID(band)](double f) { return preset->contains(f); });
            onAir.insert(in.begin(), in.end());
        }
        std::set<double> logged;
        for (const auto& [f, station] : scan.log().stations()) {
            logged.insert(f);
        }
        for (const auto& [f, channel] : scan.log().channels()) {
            logged.insert(f);
        }
        std::set<double> phantoms;
        std::set_difference(logged.begin(), logged.end(), onAir.begin(), onAir.end(),
                            std::inserter(phantoms, phantoms.end()));
        EXPECT_TRUE(phantoms.empty())
            << phantoms.size()
            << " logged that are not on the air:" << testsupport::listedMHz(phantoms) << " (in "
            << scan.sweeps() << " sweeps)";
    }
}

}  // namespace
