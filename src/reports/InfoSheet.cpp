/*
 * Builds an HTML info sheet for one catalogue record. ReadInfoSheetRecord copies the record's
 * columns into a TInfoSheetRecord, and RenderInfoSheet turns that into page bytes, either from the
 * built-in layout or from a template folder's index.htm whose placeholders FillSheetTemplate
 * replaces. The INFO column holds key=value lines: infoValues parses them once, and fillInfo
 * substitutes every %INFO_...% placeholder in a single scan. ListSheetTemplates finds the template
 * folders, and a template's .files folder is mirrored beside the output as a companion folder,
 * which DeleteCompanionFolder can remove again. writeSheet writes to a side file and renames it,
 * so the page is replaced whole.
 */
#include "reports/InfoSheet.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "ingest/SizeText.h"
#include "reports/HtmlUtils.h"

namespace pellmora {

const char* const kAuthorEmail = "author@pellmora.org";

namespace {

// Keys of the whole-file part of INFO. infoKeys adds them without a prefix and ahead of the
// per-stream keys.
const char* const kWholeFileKeys[] = {"FileSize",
                                      "FileSize_String",
                                      "VideoCount",
                                      "AudioCount",
                                      "CompleteName",
                                      "FileExtension",
                                      "Format",
                                      "Format_String",
                                      "Format_Extensions",
                                      "OveralBitrate",
                                      "OveralBitrate_String",
                                      "Title",
                                      "Title_More",
                                      "PlayTime",
                                      "PlayTime_String1",
                                      "PlayTime_String2",
                                      "PlayTime_String3",
                                      "Author",
                                      "Performer",
                                      "Album",
                                      "Date",
                                      "RecordingDate",
                                      "Copyright",
                                      "RecordingLocation",
                                      "Url",
                                      "Comments",
                                      "Type",
                                      "Video_Codec_List",
                                      "Audio_Codec_List"};

// Keys for each video stream. infoKeys adds them once per stream with the prefixes V0_ to V2_.
const char* const kVideoKeys[] = {"ID",
                                  "Stream",
                                  "Codec",
                                  "Codec_String",
                                  "Codec_Info",
                                  "Codec_Url",
                                  "BitRate",
                                  "BitRate_String",
                                  "BitRate_Mode",
                                  "Encoder",
                                  "Encoder_Settings",
                                  "Width",
                                  "Height",
                                  "AspectRatio",
                                  "AspectRatio_String",
                                  "FrameRate",
                                  "Resolution",
                                  "Language",
                                  "Language_String",
                                  "Language_Info"};

// Keys for each audio stream, with the prefixes A0_ to A2_. Several names repeat those in
// kVideoKeys, but the prefix keeps them apart.
const char* const kAudioKeys[] = {"ID",           "Stream",           "Codec",
                                  "Codec_String", "Codec_Info",       "Codec_Url",
                                  "BitRate",      "BitRate_String",   "BitRate_Mode",
                                  "Encoder",      "Encoder_Settings", "Channels",
                                  "ChannelMode",  "SamplingRate",     "SamplingRate_String",
                                  "Resolution",   "Language",         "Language_String",
                                  "Language_Info"};

// The INFO keys in the order their placeholders are filled.
const QStringList& infoKeys() {
    // Built once, on the first call. The per-stream keys run V0, A0, V1, A1, V2, A2, which gives
    // 29 + 3 × (20 + 19) = 146 keys, such as "V1_Width" or "A0_Channels".
    static const QStringList keys = [] {
        QStringList k;
        for (const char* key : kWholeFileKeys) k << key;
        for (int d = 0; d < 3; ++d) {
            for (const char* key : kVideoKeys) k << QString("V%1_%2").arg(d).arg(key);
            for (const char* key : kAudioKeys) k << QString("A%1_%2").arg(d).arg(key);
        }
        return k;
    }();
    return keys;
}

// The INFO text read once: the first line of each key wins, keys without regard to case.
QHash<QString, QString> infoValues(const QString& info) {
    QHash<QString, QString> values;
    qsizetype from = 0;
    while (from < info.size()) {
        // Scans to the next CR or LF. A CRLF pair produces an empty line between the two marks,
        // which has no '=' and is skipped.
        qsizetype end = from;
        while (end < info.size() && info[end] != '\r' && info[end] != '\n') ++end;
        const QStringView line = QStringView(info).mid(from, end - from);
        // Only the first '=' splits the line, so a value may itself contain '='. A line without
        // one is ignored. For example, "Width=720" stores "width" → "720".
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0) {
            // Only the key is lowercased, which is why callers look keys up in lowercase. The
            // value is kept exactly as written.
            const QString key = line.left(eq).toString().toLower();
            if (!values.contains(key)) values.insert(key, line.mid(eq + 1).toString());
        }
        from = end + 1;
    }
    return values;
}

// Declared here because fillInfo uses it before its definition below.
QString encoded(const QString& value);

// The INFO placeholders in one walk over the text rather than one per key: a
// template names few of the nearly two hundred.
QString fillInfo(const QString& text, const QHash<QString, QString>& values) {
    // A lowercased set of all 146 INFO keys, built once. Since placeholders are lowercased before
    // lookup, they match without regard to case.
    static const QSet<QString> known = [] {
        QSet<QString> k;
        for (const QString& key : infoKeys()) k.insert(key.toLower());
        return k;
    }();
    static const QString prefix = "%INFO_";
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        // Searches from the first character not yet copied. The key runs from after the prefix up
        // to the next '%'.
        const qsizetype at = text.indexOf(prefix, from, Qt::CaseInsensitive);
        const qsizetype end = at < 0 ? -1 : text.indexOf('%', at + prefix.size());
        // If there is no prefix, or a prefix has no closing '%', the rest of the text is copied
        // unchanged after the loop.
        if (end < 0) break;
        const QString key = text.mid(at + prefix.size(), end - at - prefix.size()).toLower();
        // For example, "%Info_V0_Width%" gives the key "v0_width", which is looked up in values. A
        // known key that is absent from the record's INFO text fills in as an empty string.
        if (known.contains(key)) {
            out += QStringView(text).mid(from, at - from);
            out += encoded(values.value(key));
            from = end + 1;
        } else {
            // Unknown: it stays, and its closing mark may open the next one.
            out += QStringView(text).mid(from, end - from);
            // For example, "%INFO_x%INFO_V0_ID%" keeps "%INFO_x" as it is, then fills %INFO_V0_ID%
            // using the '%' that the two share.
            from = end;
        }
    }
    // Copies the text after the last filled placeholder, or the whole text if nothing matched.
    out += QStringView(text).mid(from);
    return out;
}

// Every value goes into HTML, so it is encoded first. Then Windows line breaks are shown as <br>.
// A lone LF is left as it is.
QString encoded(const QString& value) {
    QString v = HtmlEncode(value);
    v.replace("\r\n", "<br>");
    return v;
}

// The contains check avoids encoding the value when the template lacks this placeholder. Every
// occurrence is then replaced, ignoring case.
void fill(QString& text, const QString& placeholder, const QString& value) {
    if (text.contains(placeholder, Qt::CaseInsensitive))
        text.replace(placeholder, encoded(value), Qt::CaseInsensitive);
}

QString textOf(const TRecord& t, const char* column) { return t.Text(column); }

// Unknown values read as the statistics show them, not as "0" or " ch".
const char* const kNotSet = "Not set";

// Zero or a negative size, such as the -1 that stands for an unreadable FILESIZE, shows as
// kNotSet. Any other size is written by FormatSizeReadable.
QString sizeText(qint64 size) { return size > 0 ? FormatSizeReadable(size) : QString(kNotSet); }

QString yearText(const QString& year) {
    const QString y = year.trimmed();
    // A blank year, or one whose integer parse gives 0 (as "0" and "abc" both do), shows as
    // kNotSet. For example, " 1999 " becomes "1999".
    return y.isEmpty() || y.toLongLong() == 0 ? QString(kNotSet) : y;
}

// Combines INFO's audio codec list with the first audio stream's channels. For example, MP3 and 2
// give "MP3 2 ch", channels alone give "2 ch", and neither gives kNotSet.
QString soundText(const QString& info) {
    const QHash<QString, QString> values = infoValues(info);
    QString s = values.value("audio_codec_list").trimmed();
    const QString channels = values.value("a0_channels").trimmed();
    if (!channels.isEmpty()) s += (s.isEmpty() ? "" : " ") + channels + " ch";
    return s.isEmpty() ? QString(kNotSet) : s;
}

// The page is a temporary file of ours, made anew on every step of Follow: it is
// written beside and renamed over, so the view never reads half a page, but not
// synced to disk, which would cost more than making the page.
bool writeSheet(const QString& path, const QByteArray& bytes, QString* error) {
    // The bytes go to path plus ".new" first, so a failed write never touches the existing page.
    const QString part = path + ".new";
    QFile out(part);
    // Success needs the open, a complete write and the flush. errorString is read before close so
    // that the failing step's reason is kept.
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         out.write(bytes) == bytes.size() && out.flush();
    QString why = out.errorString();
    out.close();
    if (written &&
        ::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    // If the write succeeded, the failure was the rename. Its reason is in errno, not in QFile.
    if (written) why = QString::fromLocal8Bit(std::strerror(errno));
    // On any failure the side file is removed, so no stray ".new" file is left. The old page at
    // path is left as it was.
    QFile::remove(part);
    if (error) *error = QString("Cannot create file \"%1\".\r\n%2").arg(path, why);
    return false;
}

}  // namespace

// The key must parse as an integer. "12a" or an empty key returns false without reading the store.
bool ReadInfoSheetRecord(TMainDataModule& dm, const QString& key, TInfoSheetRecord& out) {
    bool number = false;
    const qint64 n = key.toLongLong(&number);
    if (!number) return false;
    const std::optional<TRecord> found = dm.Store().Read(n);
    if (!found) return false;
    const TRecord& t = *found;
    TInfoSheetRecord r;
    r.key = key;
    r.name = textOf(t, "NAME");
    r.altNames = textOf(t, "ALTNAMES");
    bool ok = false;
    // A blank or non-numeric FILESIZE becomes -1, which sizeText and BuiltInSheet show as kNotSet.
    r.fileSize = textOf(t, "FILESIZE").trimmed().toLongLong(&ok);
    if (!ok) r.fileSize = -1;
    // A rating that does not parse becomes 0.
    r.rating = textOf(t, "RATING").trimmed().toInt();
    r.info = textOf(t, "INFO");
    r.description = textOf(t, "DESCRIPTION");
    r.notes = textOf(t, "NOTES");
    r.keywords = textOf(t, "KEYWORDS");
    r.tags = textOf(t, "TAGS");
    // The genre name is looked up from GENRE_ID. A record with no matching genre gets an empty
    // string.
    r.genre = dm.Store().GenreName(t.Value("GENRE_ID")).value_or(QString());
    r.originalName = textOf(t, "ORIGINAL_NAME");
    r.category = textOf(t, "CATEGORY");
    // Stored as the text "1" or "0" so that a template can print it through %PHANTOM%.
    r.phantom = t.Flag("PHANTOM") ? "1" : "0";
    r.director = textOf(t, "DIRECTOR");
    r.producer = textOf(t, "PRODUCER");
    r.country = textOf(t, "COUNTRY");
    r.year = textOf(t, "YEAR");
    r.actors = textOf(t, "ACTORS");
    // Percent-encoded here when the record is read, so %URLS% receives the encoded form, which
    // fill then HTML-encodes.
    r.urls = PercentEncodeUrls(textOf(t, "URLS"));
    // out is assigned only at this point, so every false return leaves it unchanged.
    out = r;
    return true;
}

QString PercentEncodeUrls(const QString& text) {
    static const QString special = " #%*<>[]";
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Each UTF-16 unit in the listed set is written as '%' followed by at least two upper-case
        // hex digits. For example, a space becomes %20, '<' becomes %3C and a newline becomes %0A.
        if (u < 33 || u > 128 || special.contains(c))
            out += QString("%%1").arg(u, 2, 16, QChar('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QStringList SheetTemplateFolders(const QString& configured, const QString& userDefault,
                                 const QString& shared) {
    const auto same = [](const QString& a, const QString& b) {
        return QDir::cleanPath(a) == QDir::cleanPath(b);
    };
    QStringList folders{configured};
    // The shared folder is added only when the configured folder is the user's default and differs
    // from the shared one. Paths are compared after cleanPath, so "a/b/" equals "a/b".
    if (!shared.isEmpty() && same(configured, userDefault) && !same(configured, shared))
        folders << shared;
    return folders;
}

QString TSheetTemplates::folderOf(const QString& name) const {
    // This index also indexes folders, because ListSheetTemplates appends to both lists together.
    // An unknown name gives an empty folder, the same as "Default".
    const qsizetype i = names.indexOf(name);
    return i < 0 ? QString() : folders[i];
}

TSheetTemplates ListSheetTemplates(const QStringList& templateFolders) {
    TSheetTemplates t;
    // "Default" comes first with an empty folder, which RenderInfoSheet takes to mean the built-in
    // layout.
    t.names << "Default";
    t.folders << QString();
    for (const QString& folder : templateFolders) {
        // Empty or missing folders are skipped silently.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
        // Only the immediate sub-folders are listed, hidden ones included, in the order
        // QDirIterator yields them.
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            // A sub-folder counts only if it holds an index.htm file. A name already listed is
            // skipped (case-sensitive, "Default" included), so earlier folders win.
            if (t.names.contains(name) || !QFileInfo(it.filePath() + "/index.htm").isFile())
                continue;
            t.names << name;
            // RenderInfoSheet depends on this trailing '/' when it appends "index.htm" and
            // ".files".
            t.folders << it.filePath() + "/";
        }
    }
    return t;
}

int SheetTemplateIndex(const QStringList& names, const QString& wanted) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
    // Falling back to 0 selects "Default" when names comes from ListSheetTemplates.
    return 0;
}

QStringList BuiltInSheet(const TInfoSheetRecord& r, const QString& charset, const QString& date,
                         const QString& title) {
    // Only the notes keep their line breaks. The other values are encoded and stay on one line.
    QString notes = HtmlEncode(r.notes);
    notes.replace("\r\n", "<BR>");
    // The file size is given in raw bytes here, not the readable form. A size of 0 or less shows
    // as kNotSet.
    return {"<HTML><HEAD><TITLE>" + title + " InfoSheet [" + date + "]</TITLE>",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">",
            "<STYLE TYPE=\"text/css\">",
            "<!--",
            "BODY {background-color: white; font-family: Tahoma, Verdana, Arial, Helvetica; "
            "color: black}",
            "TH {font-size: 9pt}",
            "-->",
            "</STYLE></HEAD><BODY>",
            "<TH>Name:</TH> " + HtmlEncode(r.name) + "<BR>",
            "<TH>Filesize:</TH> " +
                (r.fileSize > 0 ? QString::number(r.fileSize) : QString(kNotSet)) + "<BR>",
            "<TH>Genre:</TH> " + HtmlEncode(r.genre) + "<BR>",
            "<TH>Rating:</TH> " + QString::number(r.rating) + "<BR>",
            "<TH>Description:</TH> " + HtmlEncode(r.description) + "<BR>",
            "Notes:<BR>" + notes + "<BR>",
            "",
            "</BODY></HTML>"};
}

QString FillSheetTemplate(QString text, const TInfoSheetRecord& r, const QString& charset,
                          const QString& filesFolderName) {
    // The companion folder's name goes in as it is and only as written.
    text.replace("%FILES_FOLDER_NAME%", filesFolderName);
    // Each remaining placeholder is matched without regard to case, and its value is HTML-encoded
    // by fill.
    fill(text, "%HOMESITE%", kHomeSite);
    fill(text, "%EMAIL%", kAuthorEmail);
    fill(text, "%CHARSET%", charset);
    fill(text, "%ID%", r.key);
    fill(text, "%NAME%", r.name);
    fill(text, "%ALTNAMES%", r.altNames);
    // Integer division truncates, so 3,500,000 bytes gives 3417 KB and 3 MB. An unknown size of -1
    // prints as -1, 0 and 0.
    fill(text, "%FILESIZE%", QString::number(r.fileSize));
    fill(text, "%FILESIZE_IN_KB%", QString::number(r.fileSize / 1024));
    fill(text, "%FILESIZE_IN_MB%", QString::number(r.fileSize / 1024 / 1024));
    fill(text, "%GENRE_STR%", r.genre);
    fill(text, "%RATING%", QString::number(r.rating));
    fill(text, "%INFO%", r.info);
    fill(text, "%DESCRIPTION%", r.description);
    fill(text, "%NOTES%", r.notes);
    fill(text, "%KEYWORDS%", r.keywords);
    fill(text, "%TAGS%", r.tags);
    fill(text, "%ORIGINAL_NAME%", r.originalName);
    fill(text, "%CATEGORY%", r.category);
    fill(text, "%PHANTOM%", r.phantom);
    fill(text, "%DIRECTOR%", r.director);
    fill(text, "%PRODUCER%", r.producer);
    fill(text, "%COUNTRY%", r.country);
    fill(text, "%YEAR%", r.year);
    fill(text, "%ACTORS%", r.actors);
    fill(text, "%URLS%", r.urls);
    fill(text, "%YEAR_TEXT%", yearText(r.year));
    fill(text, "%FILESIZE_TEXT%", sizeText(r.fileSize));
    // soundText parses the whole INFO text, so it runs only when the template uses this
    // placeholder.
    if (text.contains("%SOUND_TEXT%", Qt::CaseInsensitive))
        fill(text, "%SOUND_TEXT%", soundText(r.info));
    // In the same way, the INFO parse and the %INFO_ scan are skipped when no such placeholder
    // appears.
    if (!text.contains("%INFO_", Qt::CaseInsensitive)) return text;
    return fillInfo(text, infoValues(r.info));
}

QString CompanionFolderOf(const QString& outputFile) {
    const QFileInfo f(outputFile);
    // completeBaseName drops only the last suffix, so "/tmp/a.b.tmp" gives "/tmp/a.b.files".
    return f.path() + "/" + f.completeBaseName() + ".files";
}

bool CopyCompanionFolder(const QString& source, const QString& target) {
    // mkpath also creates any missing parents, and it succeeds when target already exists.
    if (!QDir().mkpath(target)) return false;
    // Hidden and system entries are included, so the copy carries everything the template folder
    // holds.
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        // A link may lead out of the template, or around in a circle: never followed.
        if (e.isSymLink()) continue;
        const QString to = target + "/" + e.fileName();
        if (e.isDir()) {
            // A failure anywhere deeper in the tree ends the whole copy. What was copied up to
            // that point stays.
            if (!CopyCompanionFolder(e.filePath(), to)) return false;
        } else {
            // Copied on every rendering: a file there already from the same source stays.
            const QFileInfo there(to);
            if (there.isFile() && there.size() == e.size() &&
                there.lastModified() == e.lastModified())
                continue;
            // A read-only file in the way is made writable first so that it can be removed.
            if (there.exists()) {
                QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
                QFile::remove(to);
            }
            // QFile::copy does not overwrite an existing file, which is why the old one was
            // removed above.
            if (!QFile::copy(e.filePath(), to)) return false;
            // The source's modification time is stamped on the copy so that the size-and-time
            // check matches on the next rendering. A failure to open the copy is ignored.
            QFile copy(to);
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(e.lastModified(), QFileDevice::FileModificationTime);
        }
    }
    return true;
}

bool DeleteCompanionFolder(const QString& folder) {
    // For a path that is not a directory, the result is true only if nothing exists there. A plain
    // file with that name counts as a failure.
    if (!QFileInfo(folder).isDir()) return !QFileInfo::exists(folder);
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        // Links to directories are removed as links and never entered.
        if (e.isDir() && !e.isSymLink()) {
            DeleteCompanionFolder(e.filePath());
        } else {
            // A read-only file gets owner write permission before removal.
            if (!e.isSymLink() && !e.isWritable())
                QFile::setPermissions(e.filePath(), e.permissions() | QFile::WriteOwner);
            QFile::remove(e.filePath());
        }
    }
    // rmdir fails if anything was left behind. The result depends only on whether the folder still
    // exists, not on the results of the earlier calls.
    QDir().rmdir(folder);
    return !QFileInfo::exists(folder);
}

bool RenderInfoSheet(const TInfoSheetRecord& r, const QString& templateFolder,
                     const QString& charset, const QString& outputFile, QString* error,
                     const QString& date) {
    // The charset that UsableCharset returns is used both for the page's declaration and for
    // EncodePage, so the two always agree.
    const QString declared = UsableCharset(charset);
    QByteArray bytes;
    if (templateFolder.isEmpty()) {
        // A null date means today's date in the system locale's short format. An empty but
        // non-null date stays empty.
        const QString day =
            date.isNull() ? QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)
                          : date;
        bytes = EncodePage(BuiltInSheet(r, declared, day), declared);
    } else {
        QFile in(templateFolder + "index.htm");
        if (!in.open(QIODevice::ReadOnly)) {
            if (error)
                *error =
                    QString("Cannot open file \"%1\". %2").arg(in.fileName(), in.errorString());
            return false;
        }
        // The template is read as UTF-8. CRLF is turned into LF so that splitting on '\n' leaves
        // no '\r' in the lines.
        QString text = QString::fromUtf8(in.readAll());
        text.replace("\r\n", "\n");
        const QString companion = CompanionFolderOf(outputFile);
        // Placeholders receive only the companion folder's name, such as "sheet.files" for
        // "/tmp/sheet.tmp". Links in the template therefore resolve relative to the page.
        text = FillSheetTemplate(text, r, declared, QFileInfo(companion).fileName());
        QStringList lines = text.split('\n');
        // A trailing newline leaves an empty last element after the split. Dropping it keeps the
        // page from gaining an extra empty line.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        const QFileInfo files(templateFolder + ".files");
        // Only a real directory named ".files" inside the template folder is copied. The page is
        // written whatever the copy's result.
        if (files.isDir() && !files.isSymLink()) CopyCompanionFolder(files.filePath(), companion);
        bytes = EncodePage(lines, declared);
    }
    return writeSheet(outputFile, bytes, error);
}

QString ExecLinkTarget(const QString& url) {
    if (!url.startsWith("EXEC:", Qt::CaseInsensitive)) return QString();
    // mid(5) drops the five characters of "EXEC:" in any case. For example, "exec:C%3A%5Cx" gives
    // "C:\x".
    return QUrl::fromPercentEncoding(url.mid(5).toUtf8());
}

}  // namespace pellmora
