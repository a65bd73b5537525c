#include "browser/CollationKeys.h"

#include <unicode/ucol.h>

#include <QLocale>

#include "platform/Logging.h"

namespace pellmora {

// The collator QCollator builds for the default locale, asked for its keys
// directly: the same locale name and attributes give the same keys, without a
// shared key object per text. The C locale compares plain UTF-8 bytes there.
struct TCollationKeys::Backend {
    UCollator* collator = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(256);

    Backend() {
        const QLocale locale;
        if (locale.language() == QLocale::C) return;
        const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            qCWarning(lcBrowser) << "no collator for the locale" << name << status;
            collator = nullptr;
            return;
        }
        const auto set = [this](UColAttribute a, UColAttributeValue v) {
            UErrorCode s = U_ZERO_ERROR;
            ucol_setAttribute(collator, a, v, &s);
        };
        set(UCOL_NORMALIZATION_MODE, UCOL_ON);
        set(UCOL_STRENGTH, UCOL_SECONDARY);
        set(UCOL_NUMERIC_COLLATION, UCOL_OFF);
        set(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE);
    }
    ~Backend() {
        if (collator) ucol_close(collator);
    }

    void append(const QString& folded, std::string& out) {
        if (!collator) {
            const QByteArray utf8 = folded.toUtf8();
            out.append(utf8.constData(), static_cast<size_t>(utf8.size()));
            return;
        }
        const auto* text = reinterpret_cast<const UChar*>(folded.utf16());
        const auto length = static_cast<int32_t>(folded.size());
        int32_t size = ucol_getSortKey(collator, text, length, buffer.data(),
                                       static_cast<int32_t>(buffer.size()));
        if (size > static_cast<int32_t>(buffer.size())) {
            buffer.resize(static_cast<size_t>(size));
            size = ucol_getSortKey(collator, text, length, buffer.data(), size);
        }
        // ICU ends a key with a zero byte that takes no part in the order.
        if (size > 0 && buffer[static_cast<size_t>(size) - 1] == 0) --size;
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(size));
    }
};

TCollationKeys::TCollationKeys() : backend_(std::make_unique<Backend>()) {}

TCollationKeys::~TCollationKeys() = default;

void TCollationKeys::append(const QString& text) {
    // Folded first: not every collation back end honours case-insensitivity.
    backend_->append(text.toCaseFolded(), arena_);
}

uint32_t TCollationKeys::IdOf(const QString& text) {
    if (const auto it = ids_.constFind(text); it != ids_.constEnd()) return it.value();
    const auto id = static_cast<uint32_t>(slots_.size());
    const uint64_t offset = arena_.size();
    append(text);
    slots_.push_back({offset, static_cast<uint32_t>(arena_.size() - offset)});
    texts_.push_back(text);
    ids_.insert(text, id);
    return id;
}

uint32_t TCollationKeys::IdOf(const QString& text, qint64 hint) {
    if (const auto it = hints_.constFind(hint);
        it != hints_.constEnd() && texts_[it.value()] == text)
        return it.value();
    const uint32_t id = IdOf(text);
    hints_.insert(hint, id);
    return id;
}

void TCollationKeys::Forget() {
    ids_.clear();
    texts_.clear();
    hints_.clear();
    slots_.clear();
    arena_.clear();
}

std::string TCollationKeys::KeyBytes(const QString& text) {
    std::string out;
    backend_->append(text.toCaseFolded(), out);
    return out;
}

}  // namespace pellmora
