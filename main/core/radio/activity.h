// SPDX-License-Identifier: MIT
#pragma once

// What the radio is doing: one of these at a time.
enum class Activity { idle, listening, scanning, replaying, tracking };
