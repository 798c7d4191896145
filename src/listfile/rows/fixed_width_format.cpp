#include "listfile/rows/list_format.h"

#include <algorithm>
#include <cstring>

namespace talvino {

namespace {

// The offset of row's line in the list text; for the row after the last,
// the size of the list.
std::size_t lineOffset(std::size_t row)
{
    using namespace listformat;
    return Header.size() + LineEnd.size() + row * (LineSize + LineEnd.size());
}

template <class Field>
char *putField(char *at, const Field &field)
{
    const std::string_view bytes = field.view();
    return std::copy(bytes.begin(), bytes.end(), at);
}

// The whole list is laid out at once, each row's line at its place, so
// that rows are set in any order without moving anything; a row not set
// holds spaces. Rows left out are closed up as they are taken: every line
// before the one taken is final by then, and none after it moves.
class FixedWidthRows final : public ListRows {
public:
    explicit FixedWidthRows(std::size_t rows)
        : bytes_(lineOffset(rows), ' ')
        , end_(lineOffset(0))
    {
        const std::string_view head = listformat::Header;
        std::copy(head.begin(), head.end(), bytes_.begin());
        std::copy(listformat::LineEnd.begin(), listformat::LineEnd.end(), bytes_.begin() + head.size());
    }

    void setRow(std::size_t row, std::string_view, const FileRecord &record) override
    {
        // Fields of a read tag are always at full width, so each line keeps
        // its place.
        const TIdentDaten fields = cutFields(record.block);
        char *at = bytes_.data() + lineOffset(row);
        at = putField(at, fields.Titel);
        *at++ = ';';
        at = putField(at, fields.Interpret);
        *at++ = ';';
        at = putField(at, fields.Album);
        *at++ = ';';
        at = putField(at, fields.Jahr);
        *at++ = ';';
        at = putField(at, fields.Kommentar);
        std::copy(listformat::LineEnd.begin(), listformat::LineEnd.end(), at);
    }

    void take(std::size_t row, bool leftOut) override
    {
        if (leftOut)
            return;
        constexpr std::size_t lineSize = listformat::LineSize + listformat::LineEnd.size();
        const std::size_t from = lineOffset(row);
        if (from != end_)
            std::memmove(bytes_.data() + end_, bytes_.data() + from, lineSize);
        end_ += lineSize;
    }

    std::string takeBytes() override
    {
        bytes_.resize(end_);
        return std::move(bytes_);
    }

private:
    std::string bytes_;
    std::size_t end_; // where the next line taken goes
};

} // namespace

std::unique_ptr<ListRows> makeFixedWidthRows(std::size_t rows)
{
    return std::make_unique<FixedWidthRows>(rows);
}

} // namespace talvino
