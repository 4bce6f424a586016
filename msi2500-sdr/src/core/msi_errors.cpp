// SPDX-License-Identifier: MIT
// Result-code texts and the library version.
#include "msi2500.h"

extern "C" {

// Each path returns a string literal, so the result is never null, stays valid for the life of the
// program and must not be freed or modified.
const char* msi_strerror(int code) {
    switch (code) {
        case MSI_OK:
            return "success";
        case MSI_ERR_USB:
            return "USB operation failed";
        case MSI_ERR_NOT_FOUND:
            return "device not found";
        case MSI_ERR_RANGE:
            return "argument out of range";
        case MSI_ERR_STREAMING:
            return "not allowed while streaming";
        case MSI_ERR_NO_MEM:
            return "out of memory";
        case MSI_ERR_THREAD:
            return "could not start USB thread";
        case MSI_ERR_DISCONNECTED:
            return "device disconnected";
        case MSI_ERR_ACCESS:
            return "access denied or device in use";
        case MSI_ERR_UNSUPPORTED:
            return "not supported by this hardware";
        // Also catches a result code added to the header without a case here, so callers can print
        // any int.
        default:
            return "unknown error";
    }
}

// The literal is static, so callers keep the pointer without copying or freeing it.
const char* msi_version(void) {
    return "1.0.0";
}

}  // extern "C"
