#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pellmora {

// Byte keys that order texts as QCollator (case-insensitive, current default
// locale) orders their case-folded forms: comparing two keys with memcmp, and
// the shorter first on a common prefix, gives the collator's answer. Made once
// per distinct text and kept, so a re-sort compares bytes only.
class TCollationKeys {
public:
    TCollationKeys();
    ~TCollationKeys();
    TCollationKeys(const TCollationKeys&) = delete;
    TCollationKeys& operator=(const TCollationKeys&) = delete;

    struct Key {
        const unsigned char* bytes;
        uint32_t size;
    };

    // The id of a text's key, made on first sight.
    uint32_t IdOf(const QString& text);
    // The same, first trying the id last given for the same hint (a record
    // number): a refresh brings mostly the same titles again, and a number is
    // found faster than a text. A text new under its hint shares the key of the
    // same text given without a hint, else gets a key of its own.
    uint32_t IdOf(const QString& text, qint64 hint);
    // Valid until the next IdOf or Forget.
    Key KeyOf(uint32_t id) const {
        const Slot& s = slots_[id];
        return {reinterpret_cast<const unsigned char*>(arena_.data()) + s.offset, s.size};
    }
    int Count() const { return static_cast<int>(slots_.size()); }
    // Room for this many keys, made before a list's worth of new texts.
    void Reserve(int count);
    // Drops every key, e.g. when the kept texts far outnumber the list.
    void Forget();

    // The place of every key made so far in the order of the keys, by id; equal
    // keys share a place. Kept between calls: keys made since are merged in.
    const std::vector<uint32_t>& Ranks();

    static int Compare(Key a, Key b) {
        const uint32_t n = a.size < b.size ? a.size : b.size;
        const int c = n ? __builtin_memcmp(a.bytes, b.bytes, n) : 0;
        if (c != 0) return c;
        return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    }

    // The key bytes of one text, uncached.
    std::string KeyBytes(const QString& text);

private:
    struct Slot {
        uint64_t offset;
        uint64_t head[2];  // the first 16 key bytes, big-endian, zero-padded
        uint32_t size;
    };
    void append(const QString& text);
    bool less(uint32_t a, uint32_t b) const;

    struct Backend;
    std::unique_ptr<Backend> backend_;
    std::string arena_;
    std::vector<Slot> slots_;
    QHash<QString, uint32_t> ids_;
    std::vector<QString> texts_;
    // Hints that are small numbers (record numbers mostly are) index a vector.
    static constexpr qint64 kFlatHints = 1 << 24;
    std::vector<uint32_t> flatHints_;
    QHash<qint64, uint32_t> hints_;
    std::vector<uint32_t> sorted_;  // ids in key order, for the ids below ranks_.size()
    std::vector<uint32_t> ranks_;
};

}  // namespace pellmora
