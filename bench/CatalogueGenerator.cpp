#include "bench/CatalogueGenerator.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

#include "catalogue/DbEngine.h"

namespace pellmora::bench {

namespace {

const char* const kWords[] = {"Night", "River",  "Summer", "Last",   "Blue",   "Road",
                              "City",  "Ghost",  "Winter", "Storm",  "Silent", "Garden",
                              "Iron",  "Golden", "Lost",   "Secret", "Harbor", "Northern",
                              "Paper", "Glass",  "Wild",   "Red"};
const char* const kTags[] = {"favourite", "watched", "to watch", "family",      "hd",
                             "archive",   "series",  "kids",     "documentary", "borrowed"};
const char* const kCategories[] = {"",         "Films", "Series",        "Home video",
                                   "Concerts", "Anime", "Documentaries", "Shorts"};
const char* const kCountries[] = {"", "France", "Italy", "Japan", "USA", "Germany", "Peru"};

QString infoText(QRandomGenerator& rng, qint64 size, int seconds) {
    QString info = "Version=0.7.65\r\n";
    info += QString("General_CompleteName=/films/clip.avi\r\nGeneral_FileSize=%1\r\n").arg(size);
    info += QString("General_Duration=%1\r\nGeneral_OverallBitRate=%2\r\n")
                .arg(seconds * 1000)
                .arg(rng.bounded(500000, 8000000));
    int line = 0;
    while (info.size() < 5000) {
        info +=
            QString("Video0_Param%1=%2\r\n").arg(line++).arg(rng.generate64(), 16, 16, QChar('0'));
    }
    return info;
}

}  // namespace

void GenerateCatalogue(const QString& path, int count, int marked) {
    TDbConnection c;
    c.SetConnectionString("Data Source=" + path);
    c.Open();
    c.Execute("BEGIN");
    QRandomGenerator rng(42);
    const auto pick = [&rng](const auto& list) {
        return QString(list[rng.bounded(int(std::size(list)))]);
    };
    const QDateTime base(QDate(2004, 1, 1), QTime(12, 0));
    for (int i = 0; i < count; ++i) {
        const QString name = pick(kWords) + " " + pick(kWords) + QString(" %1").arg(i);
        const qint64 size = 50'000'000 + rng.bounded(4'000'000'000LL);
        QStringList tags;
        for (int t = rng.bounded(4); t > 0; --t) tags << pick(kTags);
        const QString created = base.addSecs(i * 600).toString("yyyy-MM-dd HH:mm:ss");
        c.Execute(
            "INSERT INTO MAIN_TABLE (NAME, FILESIZE, GENRE_ID, RATING, ISON_HDD, HDD_FULLNAME, "
            "CATEGORY, TAGS, COUNTRY, YEAR, ADAPTIVE_CRC, INFO, CREATE_DATE, LU_DATE, "
            "LAST_IMPORTED, NOTES) VALUES (?,?,?,?,1,?,?,?,?,?,?,?,?,?,?,?)",
            {name, QString::number(size), rng.bounded(36), rng.bounded(6),
             "/films/" + name + ".avi", pick(kCategories), tags.join("\r\n"), pick(kCountries),
             1950 + rng.bounded(75), qint64(qint32(rng.generate())),
             infoText(rng, size, rng.bounded(60, 10800)), created, created,
             i >= count - marked ? 1 : 0, rng.bounded(10) == 0 ? "seen twice" : ""});
    }
    c.Execute("COMMIT");
    c.Close();
}

}  // namespace pellmora::bench
