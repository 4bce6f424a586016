// SPDX-License-Identifier: MIT
#include "core/common/http_address.h"

// Turns trimmed text into an http or https URL with a host; QUrl lower-cases the scheme, so
// "HTTPS" passes too.
std::optional<QUrl> parseHttpAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        return std::nullopt;
    }
    return url;
}
