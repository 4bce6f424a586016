// SPDX-License-Identifier: MIT
#include "core/radio/bookmark_store.h"

#include <algorithm>
#include <cmath>

#include "core/common/atomic_file.h"
#include "core/common/damaged_json.h"
#include "core/common/store_problems.h"
#include "core/platform/app_paths.h"
#include "core/radio/radio_settings.h"

using namespace json_coding;

namespace {

std::optional<QUuid> uuidFromText(const QString& text) {
    // Exactly 8-4-4-4-12 hexadecimal digits: no braces, no "urn:uuid:".
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char16_t c = text.at(i).unicode();
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

// The keys of a bookmark, for reading a damaged file.
const RecordKind kBookmark{
    {"bandwidth", "frequency", "id", "mode", "name"},
    1, {    },
    {    }
};

}  // namespace

size_t qHash(const Bookmark& b, size_t seed) noexcept {
    return qHashMulti(seed, b.id, b.name, b.frequency, b.mode, b.bandwidth);
}

Json toJson(const Bookmark& b) {
    return Json{
        {"id",        b.id.toString(QUuid::WithoutBraces).toUpper().toStdString()},
        {"name",      b.name.toStdString()                                       },
        {"frequency", number(b.frequency)                                        },
        {"mode",      b.mode.rawCString()                                        },
        {"bandwidth", number(b.bandwidth)                                        },
    };
}

Bookmark bookmarkFromJson(const Json& object) {
    expectObject(object, "bookmark");
    Bookmark b;
    const std::optional<QUuid> id = uuidFromText(requireString(object, "id"));
    if (!id) {
        throw JsonDecodeError("key \"id\": not a UUID");
    }
    b.id = *id;
    b.name = requireString(object, "name");
    b.frequency = requireNumber(object, "frequency");
    b.mode = demodModeFromJson(object, "mode");
    b.bandwidth = requireNumber(object, "bandwidth");
    return b;
}

BookmarkStore::BookmarkStore(QObject* parent) : BookmarkStore(defaultFilePath(), parent) {}

QString BookmarkStore::defaultFilePath() {
    return AppPaths::support() + QStringLiteral("/bookmarks.json");
}

BookmarkStore::BookmarkStore(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)) {
    load();
    m_retry = SaveRetry::shared().add(StoreProblems::Store::bookmarks, [this](bool) { save(); });
}

void BookmarkStore::load() {
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(m_filePath, &error);
    if (!bytes) {
        // Missing: an empty list. Unreadable: an empty list too, but the file goes aside first,
        // or the first new bookmark would replace every one in it.
        if (!error.isEmpty()) {
            if (const std::optional<QString> aside = setAsideDamaged(m_filePath)) {
                m_setAsidePath = *aside;
                StoreProblems::shared().unreadable(StoreProblems::Store::bookmarks, *aside, error);
            }
        }
        return;
    }
    QList<Bookmark> items;
    bool damaged = true;
    if (const std::optional<Json> whole = parse(*bytes); whole && whole->is_array()) {
        try {
            for (const Json& element : *whole) {
                items.append(bookmarkFromJson(element));
            }
            damaged = false;
        } catch (const JsonDecodeError&) {
            items.clear();
        }
    }
    qsizetype lost = 0;
    if (damaged) {
        // Record by record: every whole bookmark is kept, wherever the damage lies (decoded as
        // the reader asks whether it decodes, in the order kept).
        RecordKind kind = kBookmark;
        kind.decodes = [&items](const Json& record) {
            try {
                items.append(bookmarkFromJson(record));
                return true;
            } catch (const JsonDecodeError&) {
                return false;
            }
        };
        const RecordList list = readRecordList(*bytes, kind);
        if (const auto count = list.counts.find(&kind); count != list.counts.end()) {
            lost = count->second.lost;
        }
    }
    if (damaged) {
        const std::optional<QString> aside = setAsideDamaged(m_filePath);
        if (!aside) {
            // The damaged file could not be moved: show what decoded but write nothing yet, so
            // the file is not replaced by this start alone.
            m_items = std::move(items);
            return;
        }
        m_setAsidePath = *aside;
        StoreProblems::shared().setAside(
            StoreProblems::Store::bookmarks, *aside,
            {
                {StoreProblems::Records::bookmarks, items.size(), items.size() + lost}
        });
    }
    if (!damaged) {
        // The file already holds the list: nothing to write back.
        m_savedBytes = encoded(items);
        m_items = std::move(items);
    } else if (!items.isEmpty()) {
        setItems(std::move(items));
    }
}

void BookmarkStore::setItems(QList<Bookmark> items) {
    m_items = std::move(items);
    Q_EMIT itemsChanged();
    save();
}

void BookmarkStore::add(const QString& name, double frequency, DemodMode mode, double bandwidth) {
    if (!std::isfinite(frequency) || !std::isfinite(bandwidth)) {
        return;  // JSON has no form for it: saving it would make the whole file unreadable
    }
    QList<Bookmark> items = m_items;
    items.append(Bookmark{QUuid::createUuid(), name, frequency, mode, bandwidth});
    setItems(items);
    std::stable_sort(items.begin(), items.end(), [](const Bookmark& a, const Bookmark& b) {
        // NaN (only possible through setItems) sorts last instead of breaking the ordering.
        const auto key = [](double f) { return std::isnan(f) ? HUGE_VAL : f; };
        return key(a.frequency) < key(b.frequency);
    });
    setItems(std::move(items));
}

void BookmarkStore::remove(const QUuid& id) {
    QList<Bookmark> items = m_items;
    const auto removed = items.removeIf([&](const Bookmark& b) { return b.id == id; });
    if (removed > 0) {
        setItems(std::move(items));
    }
}

std::optional<Bookmark> BookmarkStore::bookmarkAt(double frequency, DemodMode mode) const {
    for (const Bookmark& b : m_items) {
        if (b.mode == mode && std::abs(b.frequency - frequency) < 1.0) {
            return b;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> BookmarkStore::encoded(const QList<Bookmark>& items) {
    Json array = Json::array();
    for (const Bookmark& b : items) {
        if (!std::isfinite(b.frequency) || !std::isfinite(b.bandwidth)) {
            return std::nullopt;
        }
        array.push_back(toJson(b));
    }
    return dumpCompact(array);
}

void BookmarkStore::save() {
    StoreProblems& problems = StoreProblems::shared();
    constexpr auto kStore = StoreProblems::Store::bookmarks;
    std::optional<QByteArray> bytes = encoded(m_items);
    if (!bytes) {
        // It would not decode again: the previous file stays instead.
        problems.saveFailed(kStore, m_filePath,
                            QStringLiteral("a bookmark's frequency or bandwidth is not a number"));
        return;
    }
    if (bytes == m_savedBytes) {
        // Unchanged (an assignment of the same list, the second write of an addition already in
        // order, or a change undone while a save failed): the file holds it already.
        problems.saved(kStore);
        return;
    }
    // After a failure the next change writes the whole list again.
    QString error;
    if (writeFileAtomically(m_filePath, *bytes, &error)) {
        m_savedBytes = std::move(bytes);
        problems.saved(kStore);
    } else {
        problems.saveFailed(kStore, m_filePath, error);
    }
}
