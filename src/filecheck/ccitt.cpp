/*
 * Decodes bi-level fax data of the two-dimensional kind into packed rows, where each row is coded
 * as differences from the row above it. decodeG4 makes one Decoder and calls its row() from top to
 * bottom; the order matters, because the bit position and the list of colour changes from the last
 * row carry over to the next. A row is kept as the columns where its colour changes, and is
 * painted into the output bytes once all its codes are read. Codes are found by looking up the
 * next bits in tables built from the lists of code texts. The first error ends the decoding.
 */
#include "filecheck/ccitt.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vpub {

namespace {

// A code and what it stands for: a run length, or a coding mode.
struct CodeText {
    const char* bits;
    int value;
};

// Run lengths of white and black (terminating codes 0-63, make-up codes 64-1728).
constexpr CodeText kWhite[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},
    {"1011", 4},         {"1100", 5},         {"1110", 6},         {"1111", 7},
    {"10011", 8},        {"10100", 9},        {"00111", 10},       {"01000", 11},
    {"001000", 12},      {"000011", 13},      {"110100", 14},      {"110101", 15},
    {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},
    {"0101000", 24},     {"0101011", 25},     {"0010011", 26},     {"0100100", 27},
    {"0011000", 28},     {"00000010", 29},    {"00000011", 30},    {"00011010", 31},
    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},    {"00010100", 35},
    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},
    {"00101101", 44},    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},
    {"00001011", 48},    {"01010010", 49},    {"01010011", 50},    {"01010100", 51},
    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},    {"01011000", 55},
    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

constexpr CodeText kBlack[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// Make-up codes of both colours for runs from 1792 on.
constexpr CodeText kLongMakeUp[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// The order matters: row() works out how far a change moves by subtracting these values, so kV0 to
// kVR3 and kVL1 to kVL3 must each stay consecutive, with the right shifts before the left ones.
enum Mode { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3 };

constexpr CodeText kModes[] = {
    {"0001", kPass},   {"001", kHorizontal}, {"1", kV0},       {"011", kVR1},     {"000011", kVR2},
    {"0000011", kVR3}, {"010", kVL1},        {"000010", kVL2}, {"0000010", kVL3},
};

// The longest codes, such as the black one for 512, have 13 bits, so one lookup among 8192 entries
// settles any code. A longer code would make the shift in addCodes negative.
constexpr int kPeekBits = 13;

// What the next 13 bits start with: its length in bits (0: no code) and its value.
struct Entry {
    std::uint8_t length = 0;
    std::int16_t value = 0;
};
using Table = std::array<Entry, 1 << kPeekBits>;

// Enters each code at every index that begins with its bits, whatever bits follow. "0001" has the
// value 1 and 4 bits: it starts at 1 << 9 = 512 and fills the 512 entries up to 1023. No code in a
// table is the beginning of another, so entries don't overwrite each other. Indices that no code
// reaches keep length 0, which the readers take as an error.
template <size_t N>
void addCodes(Table& table, const CodeText (&codes)[N]) {
    for (const CodeText& c : codes) {
        const int length = int(std::strlen(c.bits));
        int code = 0;
        for (int i = 0; i < length; ++i) code = code * 2 + (c.bits[i] == '1');
        const int first = code << (kPeekBits - length);
        for (int i = 0; i < 1 << (kPeekBits - length); ++i)
            table[size_t(first + i)] = {std::uint8_t(length), std::int16_t(c.value)};
    }
}

struct Tables {
    // Kept apart because the same bits mean different things in each: "011" is a black run of 4
    // but the mode kVR1. The long make-up codes go into both colour tables.
    Table white, black, modes;
    Tables() {
        addCodes(white, kWhite);
        addCodes(white, kLongMakeUp);
        addCodes(black, kBlack);
        addCodes(black, kLongMakeUp);
        addCodes(modes, kModes);
    }
};

// Built once, at the first call, and shared by all decoders afterwards; the language makes that
// first initialisation safe across threads.
const Tables& tables() {
    static const Tables t;
    return t;
}

// Reads codes from the most significant bit of each byte on, through a 64-bit window.
class BitReader {
public:
    explicit BitReader(const QByteArray& data)
        : data_(reinterpret_cast<const std::uint8_t*>(data.constData())),
          size_(std::uint64_t(data.size())) {}

    // The next 13 bits, zeros past the end.
    int peek() {
        if (count_ < kPeekBits) refill();
        return int(window_ >> (64 - kPeekBits));
    }
    // Called after peek(): no code is longer than the bits it made ready.
    void skip(int count) {
        // Shifting left keeps the next unread bit at the top of the window, where peek() takes it
        // from.
        window_ <<= count;
        count_ -= count;
        position_ += std::uint64_t(count);
    }
    // Zeros supplied past the end can complete a code that the data only began, for instance
    // "1000" when just its "1" was left. The position then passes the real size, which is how
    // row() notices.
    bool overrun() const { return position_ > size_ * 8; }
    // Fewer bits left than the longest code: what follows them is padding, not data.
    bool nearEnd() const { return position_ + kPeekBits > size_ * 8; }

private:
    void refill() {
        // Loads whole bytes while one still fits, leaving 57 to 64 bits. Past the end it loads
        // zeros but counts them as bits, so peek() has its 13 bits there too.
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < size_ ? data_[next_] : 0u;
            ++next_;
            window_ |= byte << (56 - count_);
            count_ += 8;
        }
    }

    // Points into the caller's array without owning it, so that array must outlive the reader and
    // stay unchanged.
    const std::uint8_t* data_;
    std::uint64_t size_;
    std::uint64_t next_ = 0;      // the next byte to load
    std::uint64_t window_ = 0;    // unread bits, left-aligned
    int count_ = 0;               // how many bits the window holds
    std::uint64_t position_ = 0;  // bits read
};

// Sets the pixels from `from` up to but not including `to`; an empty range sets none. Bits are
// only added, so the row must start as zeros. For 5 to 20 it sets the last three bits of byte 0
// singly, fills byte 1 whole, then sets the top four bits of byte 2.
void setBlack(std::uint8_t* row, int from, int to) {
    for (int x = from; x < to && (x & 7); ++x) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
    int x = (from + 7) & ~7;
    if (x >= to) return;
    const int wholeEnd = to & ~7;
    if (wholeEnd > x) std::memset(row + (x >> 3), 0xFF, size_t((wholeEnd - x) >> 3));
    for (x = std::max(x, wholeEnd); x < to; ++x) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
}

class Decoder {
public:
    Decoder(const QByteArray& data, int columns) : in_(data), columns_(columns) {
        // The row above the first one counts as all white: it has no change before the right edge.
        // A blank first row is therefore the single code "1", a change exactly below that edge.
        reference_ = {columns, columns, columns};
    }

    // Decodes one row into `row`; returns "" or what is wrong with it.
    QString row(std::uint8_t* row) {
        current_.clear();
        // Starts left of the first pixel, so that a change at column 0 of the reference row still
        // counts as right of it and a row can begin with black.
        int a0 = -1;
        int colour = 0;  // 0 white, 1 black
        size_t b = 0;    // index of b1 in the reference changes
        while (a0 < columns_) {
            // b1: the first change on the reference row right of a0 to the colour opposite
            // a0's; changes at even indices turn to black.
            while (b > 0 && reference_[b - 1] > a0) --b;
            while (reference_[b] <= a0 || (b & 1) != size_t(colour)) ++b;
            // Both indices stay inside the vector. a0 is less than the width here, so the search
            // stops at the second of the three closing entries at the latest, which leaves the
            // third for b2.
            const int b1 = reference_[b];
            const int b2 = reference_[b + 1];
            const Entry mode = tables().modes[size_t(in_.peek())];
            if (mode.length == 0)
                return in_.nearEnd() ? QStringLiteral("the data ends")
                                     : QStringLiteral("a code that is not a coding mode");
            in_.skip(mode.length);
            if (mode.value == kPass) {
                if (b2 > columns_) return wide(b2);
                // No change is recorded and the colour stays: the current run simply goes on below
                // b2, and a later code ends it.
                a0 = b2;
            } else if (mode.value == kHorizontal) {
                // The first run of a row is measured from column 0, not from the -1 that a0 starts
                // with.
                const int start = std::max(a0, 0);
                const int first = run(colour);
                const int second = first < 0 ? -1 : run(1 - colour);
                if (second < 0)
                    return in_.nearEnd() ? QStringLiteral("the data ends")
                                         : QStringLiteral("a code that is not a run length");
                const int a1 = start + first, a2 = a1 + second;
                if (a2 > columns_) return wide(a2);
                // Two changes go in and the colour stays as it was, while a vertical mode adds one
                // and flips it. So even indices of current_ turn to black, as the search for b1
                // and the painting below both expect.
                current_.push_back(a1);
                current_.push_back(a2);
                a0 = a2;
            } else {
                // Right shifts count up from kV0, so kVR2 gives 2; left shifts count down from
                // kVL1, so kVL1 gives -1 and kVL3 gives -3.
                const int shift = mode.value <= kVR3 ? mode.value - kV0 : kVL1 - 1 - mode.value;
                const int a1 = b1 + shift;
                if (a1 > columns_) return wide(a1);
                // A left shift can land on or before a0: with a0 at 10 and b1 at 11, kVL3 gives 8.
                // Changes must ascend for the reference search to work on the next row. Column 0
                // is allowed while a0 is still -1.
                if (a1 < 0 || (a0 >= 0 && a1 <= a0))
                    return QStringLiteral("a change left of the one before it");
                current_.push_back(a1);
                a0 = a1;
                colour = 1 - colour;
            }
            if (in_.overrun()) return QStringLiteral("the data ends");
        }
        // Each pair of changes bounds a black run; an odd last one runs to the right edge. Since
        // this comes after the loop, a row that fails is not painted at all.
        for (size_t i = 0; i < current_.size(); i += 2) {
            const int end = i + 1 < current_.size() ? current_[i + 1] : columns_;
            setBlack(row, current_[i], std::min(end, columns_));
        }
        // Three ends of the row behind the changes: b1 and b2 of either colour find one.
        reference_.assign(current_.begin(), current_.end());
        reference_.insert(reference_.end(), 3, columns_);
        return {};
    }

private:
    // A run of that colour: make-up codes, then one terminating code; -1 when the code is none.
    int run(int colour) {
        const Table& table = colour == 0 ? tables().white : tables().black;
        // Make-up codes add up until a value below 64 ends the run. White 2000 is 1920 + 64 + 16,
        // in three codes; a run of exactly 64 still needs the terminating code for 0 after it.
        int total = 0;
        for (;;) {
            const Entry code = table[size_t(in_.peek())];
            if (code.length == 0) return -1;
            in_.skip(code.length);
            total += code.value;
            if (code.value < 64) return total;
        }
    }

    QString wide(int width) const {
        return QStringLiteral("a row %1 pixels wide instead of %2").arg(width).arg(columns_);
    }

    BitReader in_;
    int columns_;
    std::vector<int> reference_;
    std::vector<int> current_;
};

}  // namespace

G4Rows decodeG4(const QByteArray& data, int columns, int rows) {
    G4Rows out;
    if (columns <= 0 || rows <= 0) {
        out.problem = QStringLiteral("no pixels");
        return out;
    }
    // Widened before the addition, so that a width near the largest int can't overflow. 1728
    // columns take 216 bytes and 1729 take 217.
    const qsizetype rowBytes = (qsizetype(columns) + 7) / 8;
    out.rows = QByteArray(rowBytes * rows, '\0');
    Decoder decoder(data, columns);
    // Reads exactly `rows` rows; data left after the last one is not looked at.
    for (int y = 0; y < rows; ++y) {
        const QString problem =
            decoder.row(reinterpret_cast<std::uint8_t*>(out.rows.data()) + y * rowBytes);
        if (!problem.isEmpty()) {
            // Rows are counted from 1 in the message. The rows before the bad one stay in the
            // result, and it and those after it remain white, so `rows` has its full size even
            // when there is a problem.
            out.problem = QStringLiteral("row %1: %2").arg(y + 1).arg(problem);
            break;
        }
    }
    return out;
}

}  // namespace vpub
