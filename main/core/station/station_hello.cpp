// SPDX-License-Identifier: MIT
#include "core/station/station_hello.h"

#include "core/station/wire_decoding.h"

// Decodes the hello answer in one pass into a local that is returned only when complete;
// "receiver", "receiverPresent" and "pairing" may be absent and then stay unset, so absent and
// false remain distinct.
StationHello StationHello::fromJson(const json_coding::Json& object) {
    using namespace json_coding;
    expectObject(object, "hello");
    StationHello hello;
    hello.app = requireString(object, "app");
    hello.version = requireString(object, "version");
    hello.api = wire_decoding::requireInteger(object, "api");
    hello.id = requireString(object, "id");
    hello.name = requireString(object, "name");
    hello.receiver = optionalString(object, "receiver");
    hello.receiverPresent = optionalBool(object, "receiverPresent");
    hello.paired = requireBool(object, "paired");
    hello.pairing = optionalBool(object, "pairing");
    return hello;
}
