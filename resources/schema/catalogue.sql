-- Catalogue schema, version 6. The template catalogue is built from this file
-- and from catalogue_rows.sql at build time.
-- Small columns come first and long texts and pictures last. The template
-- builder then stores MAIN_TABLE in narrow rows (catalogue/StorageLayout.h):
-- long texts and pictures apart from the row, so that reading
-- the columns of the main list never walks a row's overflow pages.
PRAGMA page_size = 4096;

CREATE TABLE MAIN_TABLE (
    N                   INTEGER PRIMARY KEY AUTOINCREMENT,
    NAME                TEXT,
    ORIGINAL_NAME       TEXT,
    FILESIZE            TEXT,
    GENRE_ID            INTEGER DEFAULT 0,
    RATING              INTEGER DEFAULT 0,
    ISON_HDD            INTEGER DEFAULT 0,
    ISON_CD             INTEGER DEFAULT 0,
    ISON_LOCALNET       INTEGER DEFAULT 0,
    ISON_FTP            INTEGER DEFAULT 0,
    HDD_FULLNAME        TEXT,
    CD_FILENAME         TEXT,
    LOCALNET_URL        TEXT,
    FTP_URL             TEXT,
    CD_TYPE             INTEGER,
    LOCALNET_CON_INFO,
    FTP_CON_INFO,
    CREATE_DATE         TEXT DEFAULT (datetime('now', 'localtime')),
    LU_DATE             TEXT,
    CATEGORY            TEXT,
    PHANTOM             INTEGER DEFAULT 0,
    ADAPTIVE_CRC        INTEGER DEFAULT -1,
    LAST_IMPORTED       INTEGER DEFAULT 1,
    DIRECTOR            TEXT,
    PRODUCER            TEXT,
    COUNTRY             TEXT,
    YEAR                INTEGER DEFAULT 0,
    USER                TEXT,
    MOVIE_CREATE_DATE   TEXT,
    MOVIE_CAST_DATE     TEXT,
    CAMERAMAN           TEXT,
    CREATOR             TEXT,
    COPYRIGHT           TEXT,
    MEDIA_ID            TEXT,
    TAGS                TEXT,
    ALTNAMES            TEXT,
    KEYWORDS            TEXT,
    NOTES               TEXT,
    DESCRIPTION         TEXT,
    ACTORS              TEXT,
    AUTHORS             TEXT,
    URLS                TEXT,
    INFO                TEXT,
    IMG01_MIME          BLOB,
    IMG02_MIME          BLOB,
    SUBTITLES_MIME      BLOB,
    OFFSCREEN_TEXT_MIME BLOB,
    LEADIN_TEXT_MIME    BLOB
);

-- Clearing the last-import mark touches only the marked rows.
CREATE INDEX MAIN_TABLE_LAST_IMPORTED ON MAIN_TABLE (LAST_IMPORTED);
-- The category list is read at every list refresh.
CREATE INDEX MAIN_TABLE_CATEGORY ON MAIN_TABLE (CATEGORY);

CREATE TABLE GENRE_TABLE (
    N_GENRE   INTEGER PRIMARY KEY,
    GENRE_STR TEXT
);

CREATE TABLE CD_TYPE_TABLE (
    N_CD_TYPE   INTEGER PRIMARY KEY,
    CD_TYPE_STR TEXT
);

CREATE TABLE TAGS_TABLE (
    TAG_NAME        TEXT,
    TAG_DESCRIPTION TEXT,
    IMAGE_INDEX     INTEGER DEFAULT 0,
    TAG_GROUP,
    TAG_ICON
);

CREATE TABLE ALIAS_TABLE (
    N_ALIAS       INTEGER PRIMARY KEY AUTOINCREMENT,
    ALIAS_NAME    TEXT,
    ALIAS_PATH    TEXT,
    ALIAS_MASK    TEXT,
    ALIAS_SUBDIRS INTEGER DEFAULT 0
);

CREATE TABLE VERSION_TABLE (
    BASE_VERSION INTEGER
);
