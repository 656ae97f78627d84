#pragma once
// Table rows on the wire: NUL-terminated GBK strings, optionally led by a decimal id per row,
// ended by an empty string.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Anything rows can be appended to: a list model, a rights table, a test vector.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual int columnCount() const = 0;
    virtual void appendRow(int32_t id, std::vector<std::string>&& texts) = 0;
};

// atoi semantics: leading blanks, a sign, digits up to the first non-digit; none gives 0.
int32_t ParseRowId(std::string_view text);

// Splits a payload into its strings (decoded to UTF-8), stopping at the empty string that ends
// the stream or at the end of the bytes, whichever comes first.
std::vector<std::string> SplitStrings(std::span<const char> payload);

// false when there is no payload; an empty stream adds nothing. A row cut short by the end of
// the payload is dropped rather than half-filled.
bool AppendRows(std::span<const char> payload, RowSink& sink, bool rowsCarryIds);
bool AppendRows(const char* payload, size_t size, RowSink& sink, bool rowsCarryIds);

// A sink that keeps rows in memory with a fixed column count.
struct RowVector : RowSink {
    int columns = 1;
    std::vector<std::pair<int32_t, std::vector<std::string>>> rows;
    explicit RowVector(int cols = 1) : columns(cols) {}
    int columnCount() const override { return columns; }
    void appendRow(int32_t id, std::vector<std::string>&& t) override { rows.emplace_back(id, std::move(t)); }
};

// Server side: builds RowStream blocks no bigger than a limit, so a long result is cut into
// packets at row boundaries.
class RowWriter {
public:
    explicit RowWriter(size_t limit = 102400) : limit_(limit) {}
    // Appends a row (UTF-8 texts are encoded); false when it does not fit the current block,
    // in which case nothing was added: flush and retry.
    bool addRow(const std::vector<std::string>& texts, const int32_t* id = nullptr);
    bool addRow(int32_t id, const std::vector<std::string>& texts) { return addRow(texts, &id); }
    bool empty() const { return rows_ == 0; }
    size_t rows() const { return rows_; }
    // The finished stream with its terminating empty string; resets the writer.
    std::string take();

private:
    size_t limit_;
    size_t rows_ = 0;
    std::string buf_;
};

} // namespace net
