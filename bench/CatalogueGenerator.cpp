/*
 * Fills a catalogue file with synthetic, repeatable records for benchmarks. GenerateCatalogue
 * opens MAIN_TABLE through a table data set and, inside one BEGIN/COMMIT transaction, builds each
 * row from a generator seeded with 42, so the same count always yields the same rows. Its INFO
 * column comes from RealisticInfoText, which is seeded from that generator and draws a container,
 * codec, frame size and audio streams from the constant tables below. It then writes key=value
 * lines named by GeneralInfoKeys, VideoInfoKeys and AudioInfoKeys. duration and sizeText format
 * the length and size fields that repeat across sections.
 */
#include "bench/CatalogueGenerator.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <vector>

#include "catalogue/DbEngine.h"
#include "ingest/MediaInfoDll6.h"

namespace pellmora::bench {

namespace {

// Title words include non-ASCII UTF-8 entries and lowercase fillers; pick decodes them with
// fromUtf8, so the file must stay UTF-8.
const char* const kWords[] = {"Night", "River",  "Summer", "Last",   "Blue",   "Road",
                              "City",  "Ghost",  "Winter", "Storm",  "Silent", "Garden",
                              "Iron",  "Golden", "Lost",   "Secret", "Harbor", "Northern",
                              "Paper", "Glass",  "Wild",   "Red",    "Élan",   "Über",
                              "Café",  "Ñandú",  "Zoë",    "Ægir",   "the",    "of"};
// Picked zero to three times per record with independent draws, so a record can repeat a tag.
const char* const kTags[] = {"favourite", "watched", "to watch", "family",      "hd",
                             "archive",   "series",  "kids",     "documentary", "borrowed"};
// The empty first entry leaves one record in eight with no category; kCountries likewise leaves
// one in seven with no country.
const char* const kCategories[] = {"",         "Films", "Series",        "Home video",
                                   "Concerts", "Anime", "Documentaries", "Shorts"};
const char* const kCountries[] = {"", "France", "Italy", "Japan", "USA", "Germany", "Peru"};
// DIRECTOR takes one name and ACTORS two joined by CRLF; the two actors may be the same person.
const char* const kPeople[] = {"Anna Berg",   "Luis Ortega",  "Mei Tanaka",  "John Smith",
                               "Sofia Rossi", "Pierre Blanc", "Olga Ivanova"};

// One entry supplies the general section's format (written twice), format info, link and
// space-separated extension list.
struct Container {
    const char *format, *info, *url, *ext;
};
const Container kContainers[] = {
    {"AVI", "Audio Video Interleave", "http://www.microsoft.com/", "avi"},
    {"Matroska", "Matroska", "http://www.matroska.org/", "mkv mka mks"},
    {"MPEG-4", "MPEG-4 Part 14", "http://www.apple.com/quicktime/", "mp4 m4v m4a mov"},
    {"MPEG-PS", "MPEG Program Stream", "http://www.mpeg.org/", "mpeg mpg m2p vob pss"},
};
struct VideoCodec {
    const char *codec, *name, *info;
};
// The chosen codec also names the video in the general section.
const VideoCodec kVideo[] = {{"XVID", "XviD", "XviD project"},
                             {"DX50", "DivX 5", "DivX Networks"},
                             {"avc1", "AVC", "Advanced Video Codec"},
                             {"MPEG-2V", "MPEG-2 Video", "MPEG-2 Video"},
                             {"V_MPEGH/ISO/HEVC", "HEVC", "High Efficiency Video Coding"}};
// The general section uses only the first two entries: kAudio[0] for one stream, or kAudio[1]
// written twice with " / " for two. Each audio section picks from all five.
const char* const kAudio[] = {"MPEG-1 Audio layer 3", "AC-3", "AAC LC", "DTS", "Vorbis"};
// The empty first entry means no language; an audio section upper-cases the code only when it is
// not empty.
const char* const kLanguages[] = {"", "en", "fr", "de", "ja", "it"};
// Width is derived from the drawn height rather than drawn itself.
const int kHeights[] = {240, 288, 360, 480, 576, 720, 1080};

// Worked example for s=3725: h=1, m=2, sec=5. Style 1 gives "1h 2mn" (under an hour it gives "Xmn
// Ys"), style 2 gives "1h 2mn 5s", and any other style gives "01:02:05.075", where the millisecond
// part is 3725*7%1000 = 75.
QString duration(int s, int style) {
    const int h = s / 3600, m = s / 60 % 60, sec = s % 60;
    switch (style) {
        case 1:
            return h ? QString("%1h %2mn").arg(h).arg(m) : QString("%1mn %2s").arg(m).arg(sec);
        case 2:
            return QString("%1h %2mn %3s").arg(h).arg(m).arg(sec);
        default:
            return QString("%1:%2:%3.%4")
                .arg(h, 2, 10, QChar('0'))
                .arg(m, 2, 10, QChar('0'))
                .arg(sec, 2, 10, QChar('0'))
                .arg(s * 7 % 1000, 3, 10, QChar('0'));
    }
}

// Example: 1572864 bytes with one digit gives "1.5 MiB".
QString sizeText(qint64 size, int digits) {
    return QString::number(size / 1048576.0, 'f', digits) + " MiB";
}

}  // namespace

// Every varying value comes from rng in the order the fields are written, so one seed with the
// same arguments always gives the same text. Reordering or adding a draw changes the text for
// every seed.
QString RealisticInfoText(quint32 seed, qint64 size, int seconds, const QString& path) {
    QRandomGenerator rng(seed);
    const Container& c = kContainers[rng.bounded(int(std::size(kContainers)))];
    const VideoCodec& v = kVideo[rng.bounded(int(std::size(kVideo)))];
    // Two streams with a one-in-four chance, otherwise one.
    const int audioStreams = 1 + (rng.bounded(4) == 0);
    const int height = kHeights[rng.bounded(int(std::size(kHeights)))];
    // Two independent draws pick the numerator and denominator. With 16 and 9, height 480 gives
    // 7680/9 = 853 after integer division.
    const int width = height * (rng.bounded(3) == 0 ? 4 : 16) / (rng.bounded(3) == 0 ? 3 : 9);
    // Gives the overall rate in bits per second, with qMax keeping a zero length from dividing by
    // zero. Example: 100,000,000 bytes over 1000 s gives 800000.
    const qint64 bitrate = size * 8 / qMax(1, seconds);
    // Takes the last path component; section('.', 0, -2) below drops its final extension and
    // section('.', -1) keeps only that extension.
    const QString name = path.section('/', -1);
    QStringList l;
    l << "Version=0.7.65";
    // The loop below reads these entries by position against GeneralInfoKeys, so inserting or
    // removing one shifts every later key.
    const QString general[] = {"1",
                               QString::number(audioStreams),
                               rng.bounded(3) == 0 ? "1" : "",
                               "",
                               "",
                               path,
                               name.section('.', 0, -2),
                               name.section('.', -1),
                               QString::number(size),
                               sizeText(size, 0),
                               sizeText(size, 1),
                               sizeText(size, 2),
                               sizeText(size, 3),
                               c.format,
                               c.format,
                               "",
                               c.info,
                               c.url,
                               c.ext,
                               QString::number(bitrate),
                               QString("%1 Kbps").arg(bitrate / 1000),
                               QString::number(qint64(seconds) * 1000),
                               duration(seconds, 1),
                               duration(seconds, 2),
                               duration(seconds, 3),
                               rng.bounded(4) == 0 ? name.section('.', 0, -2) : "",
                               "",
                               "",
                               rng.bounded(2) ? "VirtualDubMod 1.5.10.2" : "Lavf58.76.100",
                               rng.bounded(2) ? "VirtualDubMod build 2540/release" : "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               rng.bounded(3) == 0 ? QString::number(1990 + rng.bounded(35)) : "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               v.name,
                               kLanguages[rng.bounded(int(std::size(kLanguages)))],
                               audioStreams == 2 ? QString("%1 / %1").arg(kAudio[1]) : kAudio[0],
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               ""};
    // GeneralInfoKeys must hold at least 55 keys.
    for (int i = 0; i < 55; ++i) l << GeneralInfoKeys()[i] + "=" + general[i];
    // The video stream takes 85 % of the overall rate, so 800000 becomes 680000.
    const qint64 vrate = bitrate * 85 / 100;
    const int fps = rng.bounded(3) == 0 ? 25 : 24;
    // The aspect label is "4/3" only when width*3 equals height*4, as for 640x480; any other frame
    // is labelled "16/9". A later field divides the video rate by width*height*fps.
    const QString video[] = {
        "0",
        "1",
        v.codec,
        v.name,
        v.info,
        "http://www.divx.com",
        QString::number(vrate),
        QString("%1 Kbps").arg(vrate / 1000),
        rng.bounded(2) ? "VBR" : "CBR",
        rng.bounded(2) ? "XviD0046" : "x264 core 164",
        rng.bounded(2) ? "" : "cabac=1 / ref=3 / deblock=1:0:0 / analyse=0x3:0x113",
        QString::number(width),
        QString::number(height),
        QString::number(double(width) / height, 'f', 3),
        width * 3 == height * 4 ? "4/3" : "16/9",
        QString("%1.000").arg(fps),
        QString::number(qint64(seconds) * fps),
        "8",
        QString::number(double(vrate) / (double(width) * height * fps), 'f', 3),
        "",
        QString::number(qint64(seconds) * 1000),
        duration(seconds, 1),
        duration(seconds, 2),
        duration(seconds, 3),
        "",
        "",
        ""};
    // The single video stream's keys carry the V0_ prefix.
    for (int i = 0; i < 27; ++i) l << "V0_" + VideoInfoKeys()[i] + "=" + video[i];
    // Audio sections are prefixed A0_ and, for a second stream, A1_; each draws its own rate,
    // channels and language.
    for (int a = 0; a < audioStreams; ++a) {
        // Rate in Kbps, from 64 to 288 in steps of 32.
        const int arate = 64 + 32 * rng.bounded(8);
        const int channels = rng.bounded(3) == 0 ? 6 : 2;
        const char* lang = kLanguages[rng.bounded(int(std::size(kLanguages)))];
        const QString audio[] = {QString::number(a + 1),
                                 "2",
                                 rng.bounded(2) ? "55" : "2000",
                                 kAudio[rng.bounded(int(std::size(kAudio)))],
                                 "",
                                 "http://www.iis.fraunhofer.de/amm/index.html",
                                 QString::number(arate * 1000),
                                 QString("%1 Kbps").arg(arate),
                                 "CBR",
                                 rng.bounded(2) ? "LAME3.90." : "",
                                 "",
                                 QString::number(channels),
                                 QString("%1 channels").arg(channels),
                                 channels == 2 ? "Joint stereo" : "Front: L C R, Side: L R, LFE",
                                 rng.bounded(2) ? "48000" : "44100",
                                 rng.bounded(2) ? "48 KHz" : "44.1 KHz",
                                 "16",
                                 QString::number(rng.bounded(200)),
                                 "",
                                 QString::number(qint64(seconds) * 1000),
                                 duration(seconds, 1),
                                 duration(seconds, 2),
                                 duration(seconds, 3),
                                 lang,
                                 *lang ? QString(lang).toUpper() : QString(),
                                 ""};
        // AudioInfoKeys must hold at least 26 keys.
        for (int i = 0; i < 26; ++i)
            l << QString("A%1_").arg(a) + AudioInfoKeys()[i] + "=" + audio[i];
    }
    // Every line, the last included, ends with CRLF.
    return l.join("\r\n") + "\r\n";
}

// The connection at path must have a MAIN_TABLE with every column listed below. The last `marked`
// rows get LAST_IMPORTED 1, so with count 1000 and marked 100 these are rows 900 to 999.
void GenerateCatalogue(const QString& path, int count, int marked) {
    TDbConnection c;
    c.SetConnectionString("Data Source=" + path);
    c.Open();
    // Rows go in the way the program posts a record: through its table data set,
    // which stores them in the catalogue's own layout (long texts packed apart).
    TDbTable t(c, "MAIN_TABLE");
    t.Open();
    // The order of these names must match the values array built for each row, because field[f]
    // receives values[f].
    const char* const names[] = {
        "NAME",        "FILESIZE", "GENRE_ID",      "RATING", "ISON_HDD",     "HDD_FULLNAME",
        "CATEGORY",    "TAGS",     "COUNTRY",       "YEAR",   "ADAPTIVE_CRC", "INFO",
        "CREATE_DATE", "LU_DATE",  "LAST_IMPORTED", "NOTES",  "ALTNAMES",     "KEYWORDS",
        "DIRECTOR",    "ACTORS",   "DESCRIPTION"};
    std::vector<int> field;
    // Column indexes are looked up once here instead of once per row.
    for (const char* n : names) field.push_back(t.FieldIndex(n));
    // All appends go into a single transaction that is committed after the last row.
    c.Execute("BEGIN");
    // The fixed seed, together with INFO seeds taken from this generator, makes the whole
    // catalogue repeatable.
    QRandomGenerator rng(42);
    // Takes a uniform random entry from any of the C-string tables.
    const auto pick = [&rng](const auto& list) {
        return QString::fromUtf8(list[rng.bounded(int(std::size(list)))]);
    };
    // Creation times step by ten minutes from this base: row 6 is dated 2004-01-01 13:00:00.
    const QDateTime base(QDate(2004, 1, 1), QTime(12, 0));
    const QString word = QString(kSearchWord);
    for (int i = 0; i < count; ++i) {
        // One record in ten carries the search word, in one of four columns.
        const int where = i % 40 < 4 ? i % 40 : -1;
        // The index suffix keeps otherwise identical word pairs apart.
        QString name = pick(kWords) + " " + pick(kWords) + QString(" %1").arg(i);
        // The title gains a capitalised prefix, as in "The Lighthouse Night River 0".
        if (where == 0) name = QString("The ") + word.at(0).toUpper() + word.mid(1) + " " + name;
        // The 64-bit bound gives sizes from 50,000,000 up to just under 4,050,000,000 bytes.
        const qint64 size = 50'000'000 + rng.bounded(4'000'000'000LL);
        // Lengths run from 60 s to 10799 s; the upper bound is exclusive.
        const int seconds = rng.bounded(60, 10800);
        QStringList tags;
        for (int k = rng.bounded(4); k > 0; --k) tags << pick(kTags);
        const QString created = base.addSecs(qint64(i) * 600).toString("yyyy-MM-dd HH:mm:ss");
        // This path fills HDD_FULLNAME and is also passed into the INFO text, so its file name
        // matches the title.
        const QString file = "/films/" + name + ".avi";
        const QString alt = (rng.bounded(3) == 0 ? pick(kWords) + " " + pick(kWords) : QString()) +
                            (where == 1 ? " (" + word + " cut)" : QString());
        const QString keywords = pick(kWords).toLower() + ", " + pick(kWords).toLower() +
                                 (where == 2 ? ", " + word : QString());
        const QString notes = (rng.bounded(10) == 0 ? QString("seen twice") : QString()) +
                              (where == 3 ? " filmed near the old " + word : QString());
        // These entries are in names order. FILESIZE is stored as text, GENRE_ID is 0 to 35,
        // RATING is 0 to 5, and YEAR is 1950 to 2024. ADAPTIVE_CRC takes a 32-bit draw read as
        // signed and widened to 64 bits.
        const QVariant values[] = {name,
                                   QString::number(size),
                                   rng.bounded(36),
                                   rng.bounded(6),
                                   1,
                                   file,
                                   pick(kCategories),
                                   tags.join("\r\n"),
                                   pick(kCountries),
                                   1950 + rng.bounded(75),
                                   qint64(qint32(rng.generate())),
                                   RealisticInfoText(rng.generate(), size, seconds, file),
                                   created,
                                   created,
                                   i >= count - marked ? 1 : 0,
                                   notes,
                                   alt,
                                   keywords,
                                   pick(kPeople),
                                   pick(kPeople) + "\r\n" + pick(kPeople),
                                   rng.bounded(4) == 0
                                       ? QVariant("A " + pick(kWords).toLower() + " story.")
                                       : QVariant(QString())};
        // Each row is appended, filled column by column, then posted, as the program does for an
        // edited record.
        t.Append();
        for (size_t f = 0; f < field.size(); ++f) t.Fields(field[f]).SetValue(values[f]);
        t.Post();
    }
    // The commit comes before the table and connection are closed, so no row is left outside the
    // transaction.
    c.Execute("COMMIT");
    t.Close();
    c.Close();
}

}  // namespace pellmora::bench
