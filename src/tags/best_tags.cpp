#include "tags/best_tags.h"

#include "common/io_error.h"
#include "common/windows1252.h"
#include "tag/genre_names.h"
#include "tag/tag_block.h"
#include "tags/read_stream.h"
#include "tags/tag_text.h"

#include <apefooter.h>
#include <apeitem.h>
#include <apetag.h>
#include <commentsframe.h>
#include <id3v2framefactory.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <mpegheader.h>
#include <mpegproperties.h>
#include <textidentificationframe.h>
#include <tstringlist.h>
#include <xingheader.h>

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace talvino {

namespace {

using namespace TagLib;

// Frame::Header is a protected type of Frame; FrameFactory::updateFrame,
// which is overridden below, takes one.
struct FrameHeaderName : ID3v2::Frame {
    using Type = Header;
};
using FrameHeader = FrameHeaderName::Type;

// Decodes only the frames the fields come from: every other frame stays an
// unknown frame, which keeps no copy of its bytes (a picture among them).
// A compressed frame is left unknown too, as one that is encrypted, so that
// it is never inflated: a few bytes of a hostile tag could claim any memory.
class FieldFrames : public ID3v2::FrameFactory {
protected:
    bool updateFrame(FrameHeader *header) const override
    {
        const unsigned version = header->version();
        if (version >= 3 && header->compression()) {
            markEncrypted(header);
            return false;
        }
        return wanted(header->frameID(), version) && FrameFactory::updateFrame(header);
    }

private:
    static bool wanted(const ByteVector &id, unsigned version)
    {
        static constexpr std::array<const char *, 10> Version3{"TIT2", "TPE1", "TALB", "TPE2", "COMM",
                                                               "TYER", "TDRC", "TRCK", "TPOS", "TCON"};
        static constexpr std::array<const char *, 9> Version2{"TT2", "TP1", "TAL", "TP2", "COM",
                                                              "TYE", "TRK", "TPA", "TCO"};
        if (version < 3 || id.size() == 3) {
            for (const char *name : Version2)
                if (id == name)
                    return true;
            return false;
        }
        for (const char *name : Version3)
            if (id == name)
                return true;
        return false;
    }

    // The header read again from bytes that say the same plus "encrypted",
    // which TagLib neither decodes nor inflates.
    static void markEncrypted(FrameHeader *header)
    {
        const unsigned version = header->version();
        const unsigned size = header->frameSize();
        ByteVector bytes = header->frameID().mid(0, 4);
        bytes.resize(4, ' ');
        if (version >= 4) {
            bytes.append(char((size >> 21) & 0x7F));
            bytes.append(char((size >> 14) & 0x7F));
            bytes.append(char((size >> 7) & 0x7F));
            bytes.append(char(size & 0x7F));
            bytes.append('\0');
            bytes.append(char(0x08 | 0x04 | (header->unsynchronisation() ? 0x02 : 0)
                              | (header->dataLengthIndicator() ? 0x01 : 0)));
        } else {
            bytes.append(ByteVector::fromUInt(size));
            bytes.append('\0');
            bytes.append(char(0x80 | 0x40));
        }
        header->setData(bytes, version);
    }
};

// A TagLib string as UTF-8. A frame declared ISO-8859-1 is read as
// Windows-1252: TagLib gives each of its bytes as the code point of the same
// number, and 0x80-0x9F are C1 controls in ISO-8859-1, which no text holds,
// but "€", "„" and "“" in the Windows code page that taggers on a German
// Windows wrote into such frames.
std::string utf8Of(const String &text, bool windows1252)
{
    std::string out;
    out.reserve(text.size());
    std::u16string units;
    for (const wchar_t c : text) {
        const auto code = static_cast<char32_t>(c);
        if (code > 0xFFFF) {
            tagtext::appendUtf16(out, units);
            units.clear();
            tagtext::appendUtf8(out, code);
        } else if (windows1252 && code >= 0x80 && code < 0xA0) {
            units += windows1252ToUtf16(static_cast<unsigned char>(code));
        } else {
            units += char16_t(code);
        }
    }
    tagtext::appendUtf16(out, units);
    return out;
}

// The values of a field joined by " / ", each cleaned, empty ones left out.
std::string joined(const StringList &values, bool windows1252)
{
    std::string text;
    for (const String &value : values) {
        const std::string part = tagtext::cleanText(utf8Of(value, windows1252));
        if (part.empty())
            continue;
        if (!text.empty())
            text += " / ";
        text += part;
    }
    return text;
}

void setIfEmpty(std::string &field, std::string value)
{
    if (field.empty())
        field = std::move(value);
}

// The first frame of id, when it is a text frame.
const ID3v2::TextIdentificationFrame *textFrame(const ID3v2::Tag &tag, const char *id)
{
    const ID3v2::FrameListMap &frames = tag.frameListMap();
    const auto found = frames.find(id);
    if (found == frames.end() || found->second.isEmpty())
        return nullptr;
    return dynamic_cast<const ID3v2::TextIdentificationFrame *>(found->second.front());
}

std::string textOf(const ID3v2::Tag &tag, const char *id)
{
    const ID3v2::TextIdentificationFrame *frame = textFrame(tag, id);
    return frame ? joined(frame->fieldList(), frame->textEncoding() == String::Latin1) : std::string();
}

std::string firstValueOf(const ID3v2::Tag &tag, const char *id)
{
    const ID3v2::TextIdentificationFrame *frame = textFrame(tag, id);
    if (!frame || frame->fieldList().isEmpty())
        return {};
    return utf8Of(frame->fieldList().front(), frame->textEncoding() == String::Latin1);
}

// Several genres as names, each once, joined by " / ".
template <class Values>
std::string genresOf(const Values &values)
{
    std::string text;
    std::string seen = " / ";
    for (const std::string &value : values) {
        const std::string name = tagtext::cleanText(tagtext::genreOf(value));
        if (name.empty() || seen.find(" / " + name + " / ") != std::string::npos)
            continue;
        seen += name + " / ";
        if (!text.empty())
            text += " / ";
        text += name;
    }
    return text;
}

void readVersion2(const ID3v2::Tag &tag, BestTags &tags)
{
    setIfEmpty(tags.Titel, textOf(tag, "TIT2"));
    setIfEmpty(tags.Interpret, textOf(tag, "TPE1"));
    setIfEmpty(tags.Album, textOf(tag, "TALB"));
    setIfEmpty(tags.Albuminterpret, textOf(tag, "TPE2"));
    setIfEmpty(tags.Jahr, tagtext::yearOf(firstValueOf(tag, "TDRC")));
    setIfEmpty(tags.Jahr, tagtext::yearOf(firstValueOf(tag, "TYER")));
    setIfEmpty(tags.Titelnummer, tagtext::numberBefore(firstValueOf(tag, "TRCK")));
    setIfEmpty(tags.CD, tagtext::numberBefore(firstValueOf(tag, "TPOS")));
    if (const ID3v2::TextIdentificationFrame *genre = textFrame(tag, "TCON")) {
        std::vector<std::string> values;
        for (const String &value : genre->fieldList())
            values.push_back(utf8Of(value, genre->textEncoding() == String::Latin1));
        setIfEmpty(tags.Genre, genresOf(values));
    }

    const ID3v2::FrameListMap &frames = tag.frameListMap();
    const auto comments = frames.find("COMM");
    if (comments != frames.end()) {
        const ID3v2::CommentsFrame *chosen = nullptr;
        for (const ID3v2::Frame *frame : comments->second) {
            const auto *comment = dynamic_cast<const ID3v2::CommentsFrame *>(frame);
            if (!comment)
                continue;
            if (!chosen)
                chosen = comment;
            if (comment->description().isEmpty()) {
                chosen = comment;
                break;
            }
        }
        if (chosen)
            setIfEmpty(tags.Kommentar,
                       tagtext::cleanText(utf8Of(chosen->text(), chosen->textEncoding() == String::Latin1)));
    }
}

void readApe(const APE::Tag &tag, BestTags &tags)
{
    const APE::ItemListMap &items = tag.itemListMap();
    const auto values = [&items](std::initializer_list<const char *> keys) -> StringList {
        for (const char *key : keys) {
            const auto found = items.find(key);
            if (found != items.end() && found->second.type() == APE::Item::Text)
                return found->second.values();
        }
        return {};
    };
    const auto first = [&](std::initializer_list<const char *> keys) {
        const StringList list = values(keys);
        return list.isEmpty() ? std::string() : utf8Of(list.front(), false);
    };
    setIfEmpty(tags.Titel, joined(values({"TITLE"}), false));
    setIfEmpty(tags.Interpret, joined(values({"ARTIST"}), false));
    setIfEmpty(tags.Album, joined(values({"ALBUM"}), false));
    setIfEmpty(tags.Albuminterpret, joined(values({"ALBUM ARTIST", "ALBUMARTIST"}), false));
    setIfEmpty(tags.Kommentar, joined(values({"COMMENT"}), false));
    setIfEmpty(tags.Jahr, tagtext::yearOf(first({"YEAR"})));
    setIfEmpty(tags.Titelnummer, tagtext::numberBefore(first({"TRACK"})));
    setIfEmpty(tags.CD, tagtext::numberBefore(first({"DISC", "DISCNUMBER"})));
    std::vector<std::string> genres;
    for (const String &value : values({"GENRE"}))
        genres.push_back(utf8Of(value, false));
    setIfEmpty(tags.Genre, genresOf(genres));
}

void readVersion1(const TagBlock &block, BestTags &tags)
{
    using namespace id3v1;
    const auto field = [&block](std::size_t offset, std::size_t width) {
        return tagtext::version1Text(std::string_view(reinterpret_cast<const char *>(block.data()) + offset, width));
    };
    const unsigned char track = trackNumber(block);
    setIfEmpty(tags.Titel, field(TitelOffset, TitelWidth));
    setIfEmpty(tags.Interpret, field(InterpretOffset, InterpretWidth));
    setIfEmpty(tags.Album, field(AlbumOffset, AlbumWidth));
    setIfEmpty(tags.Jahr, field(JahrOffset, JahrWidth));
    setIfEmpty(tags.Kommentar, field(KommentarOffset, track != 0 ? ShortKommentarWidth : KommentarWidth));
    if (track != 0)
        setIfEmpty(tags.Titelnummer, std::to_string(track));
    setIfEmpty(tags.Genre, std::string(genreName(genreNumber(block))));
}

void addTagName(std::string &list, std::string_view name)
{
    if (!list.empty())
        list += ", ";
    list += name;
}

// What the file's first bytes say of a version 2 tag there: whether it has
// one, its name, whether its header can be read and its whole size.
struct Version2Header {
    bool present = false;
    bool readable = false;
    std::string name;
    std::int64_t size = 0;
};

Version2Header version2Header(ReadStream &stream)
{
    Version2Header header;
    std::array<unsigned char, 10> bytes{};
    if (stream.peek(0, bytes.data(), 3) < 3 || std::memcmp(bytes.data(), "ID3", 3) != 0)
        return header;
    header.present = true;
    header.name = "ID3v2";
    const std::size_t got = stream.peek(0, bytes.data(), bytes.size());
    if (got < bytes.size())
        return header;
    const unsigned version = bytes[3];
    if (version >= 2 && version <= 4) {
        // A letter, not "." + std::to_string(): GCC 12 warns falsely about
        // that string sum at -O3.
        header.name += '.';
        header.name += char('0' + version);
    }
    const bool sizeReadable = ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) == 0;
    header.size = 10 + ((std::int64_t(bytes[6]) << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
    if ((bytes[5] & 0x10) != 0)
        header.size += 10;
    header.readable = version >= 2 && version <= 4 && bytes[4] != 0xFF && sizeReadable && header.size > 10;
    return header;
}

// The length and average bit rate of the MPEG audio, read the fast way:
// from the first frame's Xing or VBRI header where it has one, else, at a
// constant bit rate, from the bytes between the first frame and audioEnd,
// where the tags at the end begin. Nothing where no frame is found.
void readAudio(MPEG::File &mpeg, std::int64_t audioEnd, BestTags &tags)
{
    const TagOffset first = mpeg.firstFrameOffset();
    if (first < 0)
        return;
    const MPEG::Header header(&mpeg, first, false);
    if (!header.isValid() || header.sampleRate() <= 0 || header.frameLength() <= 0)
        return;
    mpeg.seek(first);
    const MPEG::XingHeader xing(mpeg.readBlock(TagCount(header.frameLength())));
    double milliseconds = 0;
    double kbits = 0;
    if (xing.isValid() && header.samplesPerFrame() > 0) {
        milliseconds = header.samplesPerFrame() * 1000.0 / header.sampleRate() * xing.totalFrames();
        kbits = milliseconds > 0 ? xing.totalSize() * 8.0 / milliseconds : 0;
    } else if (header.bitrate() > 0) {
        kbits = header.bitrate();
        milliseconds = double(audioEnd - std::int64_t(first)) * 8.0 / kbits;
    }
    if (!(milliseconds > 0) || !(kbits > 0))
        return;
    constexpr double Largest = 4294967295.0;
    tags.Dauer = unsigned(std::min(Largest, std::round(milliseconds / 1000.0)));
    tags.Bitrate = unsigned(std::min(Largest, std::round(kbits)));
}

MPEG::File mpegFileOver(ReadStream &stream, FieldFrames &frames)
{
#if TALVINO_FRAME_FACTORY_LAST
    return MPEG::File(&stream, false, MPEG::Properties::Fast, &frames);
#else
    return MPEG::File(&stream, &frames, false, MPEG::Properties::Fast);
#endif
}

} // namespace

std::string besttags::damagedNote(std::string_view tagName)
{
    return std::string(tagName) + "-Tag beschädigt";
}

BestTags readBestTags(ReadHandle file)
{
    ReadStream stream(file);
    if (stream.error() != 0)
        throw EInOutError(stream.error());

    // The program's own look at the ends of the file: the version 2 header,
    // and the version 1 tag, which is none where its "TAG" is the middle of
    // an APE tag's "APETAGEX" (an APE header or footer 131 bytes from the
    // end).
    const Version2Header header = version2Header(stream);
    std::array<unsigned char, id3v1::BlockSize + 3> tail{};
    bool hasVersion1 = false;
    if (stream.size() >= std::int64_t(id3v1::BlockSize)) {
        const bool withApe = stream.size() >= std::int64_t(tail.size());
        const std::int64_t start = stream.size() - std::int64_t(withApe ? tail.size() : id3v1::BlockSize);
        const std::size_t want = withApe ? tail.size() : id3v1::BlockSize;
        unsigned char *into = tail.data() + (withApe ? 0 : 3);
        if (stream.peek(start, into, want) == want)
            hasVersion1 = tail[3] == 'T' && tail[4] == 'A' && tail[5] == 'G'
                          && !(withApe && std::memcmp(tail.data(), "APETAGEX", 8) == 0);
    }
    TagBlock block;
    std::memcpy(block.data(), tail.data() + 3, block.size());

    BestTags tags;
    FieldFrames frames;
    bool damaged = false;
    std::string damagedName;
    {
        MPEG::File mpeg = mpegFileOver(stream, frames);
        if (stream.error() != 0)
            throw EInOutError(stream.error());

        const ID3v2::Tag *version2 = mpeg.hasID3v2Tag() ? mpeg.ID3v2Tag() : nullptr;
        if (version2 && version2->header()->tagSize() > 0) {
            // TagLib reads any other version as the nearest it knows.
            const unsigned version = version2->header()->majorVersion();
            const bool known = version >= 2 && version <= 4;
            const std::string name = known ? "ID3v2." + std::to_string(version) : std::string("ID3v2");
            addTagName(tags.Tag, name);
            readVersion2(*version2, tags);
            if (!known || !stream.framesFit() || (header.present && header.size > stream.size())) {
                damaged = true;
                damagedName = name;
            }
        } else if (header.present) {
            // "ID3" and a header TagLib could make nothing of.
            addTagName(tags.Tag, header.name);
            damaged = true;
            damagedName = header.name;
        }

        // TagLib looks for the APE footer before what it takes for a
        // version 1 tag; where that was none, the footer is at the end.
        const APE::Tag *ape = mpeg.hasAPETag() ? mpeg.APETag() : nullptr;
        std::unique_ptr<APE::Tag> apeAtEnd;
        if (!ape && !hasVersion1 && stream.size() >= 32) {
            std::array<unsigned char, 8> marker{};
            if (stream.peek(stream.size() - 32, marker.data(), marker.size()) == marker.size()
                && std::memcmp(marker.data(), "APETAGEX", 8) == 0) {
                apeAtEnd = std::make_unique<APE::Tag>(&mpeg, TagOffset(stream.size() - 32));
                ape = apeAtEnd.get();
            }
        }
        if (ape) {
            addTagName(tags.Tag, "APE");
            readApe(*ape, tags);
        }

        if (hasVersion1) {
            addTagName(tags.Tag, trackNumber(block) != 0 ? "ID3v1.1" : "ID3v1");
            readVersion1(block, tags);
        }

        std::int64_t audioEnd = stream.size() - (hasVersion1 ? std::int64_t(id3v1::BlockSize) : 0);
        if (ape && std::int64_t(ape->footer()->completeTagSize()) <= audioEnd)
            audioEnd -= std::int64_t(ape->footer()->completeTagSize());
        readAudio(mpeg, audioEnd, tags);
        if (stream.error() != 0)
            throw EInOutError(stream.error());
    }

    if (tags.Tag.empty())
        tags.Hinweis = besttags::NoTag;
    else if (damaged)
        tags.Hinweis = besttags::damagedNote(damagedName);
    return tags;
}

std::string formatDauer(unsigned seconds)
{
    return tagtext::formatDauer(seconds);
}

} // namespace talvino
