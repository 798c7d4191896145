/*
 * Turns a genre byte into its display name by using the byte as an index into a table built at
 * compile time. A name's position is its number, so inserting, removing or reordering an entry
 * renames every genre after it. The number beside every fourth name is the index of the first name
 * in that group of four: "Dance", marked 0, is genre 3. The table's size comes from the header's
 * LastGenre, and a compile-time scan checks its longest name against the header's
 * LongestGenreName, so table and header have to change together.
 */
#include "tag/genre_names.h"

#include <array>

namespace talvino {

namespace {

// Winamp 5.6's extended list, 0 to 191, each name spelt as one current
// list spells it: mutagen's (the tag library of Quod Libet and Picard),
// which names 133 "Afro-Punk", as today's readers do.
constexpr std::array<std::string_view, id3v1::LastGenre + 1> Genres{
        "Blues",
        "Classic Rock",
        "Country",
        "Dance", // 0
        "Disco",
        "Funk",
        "Grunge",
        "Hip-Hop", // 4
        "Jazz",
        "Metal",
        "New Age",
        "Oldies", // 8
        "Other",
        "Pop",
        "R&B",
        "Rap", // 12
        "Reggae",
        "Rock",
        "Techno",
        "Industrial", // 16
        "Alternative",
        "Ska",
        "Death Metal",
        "Pranks", // 20
        "Soundtrack",
        "Euro-Techno",
        "Ambient",
        "Trip-Hop", // 24
        "Vocal",
        "Jazz+Funk",
        "Fusion",
        "Trance", // 28
        "Classical",
        "Instrumental",
        "Acid",
        "House", // 32
        "Game",
        "Sound Clip",
        "Gospel",
        "Noise", // 36
        "Alt. Rock",
        "Bass",
        "Soul",
        "Punk", // 40
        "Space",
        "Meditative",
        "Instrumental Pop",
        "Instrumental Rock", // 44
        "Ethnic",
        "Gothic",
        "Darkwave",
        "Techno-Industrial", // 48
        "Electronic",
        "Pop-Folk",
        "Eurodance",
        "Dream", // 52
        "Southern Rock",
        "Comedy",
        "Cult",
        "Gangsta Rap", // 56
        "Top 40",
        "Christian Rap",
        "Pop/Funk",
        "Jungle", // 60
        "Native American",
        "Cabaret",
        "New Wave",
        "Psychedelic", // 64
        "Rave",
        "Showtunes",
        "Trailer",
        "Lo-Fi", // 68
        "Tribal",
        "Acid Punk",
        "Acid Jazz",
        "Polka", // 72
        "Retro",
        "Musical",
        "Rock & Roll",
        "Hard Rock", // 76
        "Folk",
        "Folk-Rock",
        "National Folk",
        "Swing", // 80
        "Fast-Fusion",
        "Bebop",
        "Latin",
        "Revival", // 84
        "Celtic",
        "Bluegrass",
        "Avantgarde",
        "Gothic Rock", // 88
        "Progressive Rock",
        "Psychedelic Rock",
        "Symphonic Rock",
        "Slow Rock", // 92
        "Big Band",
        "Chorus",
        "Easy Listening",
        "Acoustic", // 96
        "Humour",
        "Speech",
        "Chanson",
        "Opera", // 100
        "Chamber Music",
        "Sonata",
        "Symphony",
        "Booty Bass", // 104
        "Primus",
        "Porn Groove",
        "Satire",
        "Slow Jam", // 108
        "Club",
        "Tango",
        "Samba",
        "Folklore", // 112
        "Ballad",
        "Power Ballad",
        "Rhythmic Soul",
        "Freestyle", // 116
        "Duet",
        "Punk Rock",
        "Drum Solo",
        "A Cappella", // 120
        "Euro-House",
        "Dance Hall",
        "Goa",
        "Drum & Bass", // 124
        "Club-House",
        "Hardcore",
        "Terror",
        "Indie", // 128
        "BritPop",
        "Afro-Punk",
        "Polsk Punk",
        "Beat", // 132
        "Christian Gangsta Rap",
        "Heavy Metal",
        "Black Metal",
        "Crossover", // 136
        "Contemporary Christian",
        "Christian Rock",
        "Merengue",
        "Salsa", // 140
        "Thrash Metal",
        "Anime",
        "JPop",
        "Synthpop", // 144
        "Abstract",
        "Art Rock",
        "Baroque",
        "Bhangra", // 148
        "Big Beat",
        "Breakbeat",
        "Chillout",
        "Downtempo", // 152
        "Dub",
        "EBM",
        "Eclectic",
        "Electro", // 156
        "Electroclash",
        "Emo",
        "Experimental",
        "Garage", // 160
        "Global",
        "IDM",
        "Illbient",
        "Industro-Goth", // 164
        "Jam Band",
        "Krautrock",
        "Leftfield",
        "Lounge", // 168
        "Math Rock",
        "New Romantic",
        "Nu-Breakz",
        "Post-Punk", // 172
        "Post-Rock",
        "Psytrance",
        "Shoegaze",
        "Space Rock", // 176
        "Trop Rock",
        "World Music",
        "Neoclassical",
        "Audiobook", // 180
        "Audio Theatre",
        "Neue Deutsche Welle",
        "Podcast",
        "Indie Rock", // 184
        "G-Funk",
        "Dubstep",
        "Garage Rock",
        "Psybient", // 188
};

// Scans the whole table for its greatest name length, in bytes without a terminator. It is
// constexpr so that the assertion below can evaluate it during compilation.
constexpr std::size_t longestName()
{
    std::size_t longest = 0;
    // Keeps the running maximum: "Blues" gives 5, "Classic Rock" raises it to 12, and "Country"
    // with 7 leaves it there.
    for (const std::string_view name : Genres)
        longest = name.size() > longest ? name.size() : longest;
    return longest;
}
// The match must be exact, so a longer new name and the loss of the only 22-byte name both stop
// the build until the constant is adjusted; the next longest, "Christian Gangsta Rap", has 21.
// This does not check the number of names: too many initializers fail to compile, but too few
// leave empty views at the end of the array.
static_assert(longestName() == id3v1::LongestGenreName);

} // namespace

// The view points into a string literal, so it stays valid for the whole run and the caller has
// nothing to free. The table is constant, so concurrent calls need no locking.
std::string_view genreName(unsigned char number)
{
    // The bound is the table's size, 192: number 191 gives "Psybient", while 192 to 255 give an
    // empty view whose data() is null, so callers should go by its size.
    return number < Genres.size() ? Genres[number] : std::string_view();
}

} // namespace talvino
