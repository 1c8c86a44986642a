#pragma once

#include <QList>
#include <QString>
#include <cstdint>

namespace vpub {

// The general settings of "Vpublisher.Ini", named after their keys, in file order.
struct PublisherSettings {
    QString SOURCEDB_TYPE;
    QString SOURCEDB_PROVIDER_STRING;
    QString SOURCEDB_MAINDB_LOCATION;
    QString SOURCEDB_TABLE;
    QString SOURCEDB_DATE_FIELD;
    QString PUBLISHDB_TYPE;
    QString PUBLISHDB_PROVIDER_STRING;
    QString PUBLISHDB_MAINDB_LOCATION;
    QString PUBLISHDB_TABLE_MAIN;
    QString PUBLISHDB_EXPORT_FILENAME_FIELD;
    QString PUBLISHDB_ZIP_FILENAME_FIELD;
    QString FILE_STORE_PATH;
    QString FILE_STORE_ZIP;
    std::int16_t PUBLISH_HOUR = 0;
    QString DISTILLER_NAME;
    QString DISTILLER_FILE;
    std::int32_t RASTER_XSIZE = 0;
    std::int32_t RASTER_YSIZE = 0;
    std::int16_t RASTER_BITSPP = 0;
    QString RASTER_BACKCOLOUR;
    std::int32_t RASTER_DPI = 0;
    std::int32_t TIME_OUT = 0;
    QString BOID_OUTPUTFIELD;
    bool REDLINES = false;
    bool TYPEX = false;
    bool NOMISC = false;
    // Conversions done at once, ahead of their requests' turns; 0: one per processor core.
    std::int32_t PARALLEL_CONVERSIONS = 0;
    // Office documents a kept office instance prints before it is replaced by a new one; 0 or
    // less: no such limit. A file without the key keeps the default.
    std::int32_t OFFICE_RESTART_AFTER = 200;
    // How Office documents become PDF: "PDF", the office suite's own PDF export (the distiller
    // then applies the job options, if any), or "POSTSCRIPT", printed to PostScript and
    // distilled. A file written before the key existed reads as "POSTSCRIPT", the route it used.
    QString OFFICE_EXPORT = QStringLiteral("PDF");
    // Scanned pages (raster images) published as PDF get an invisible text layer of the words
    // the recogniser reads on them, in these languages (its language packs' names, joined by
    // "+"), each page within TEXT_LAYER_TIME_OUT seconds (0: no limit) or published without
    // text. Off unless a site turns it on.
    bool TEXT_LAYER = false;
    QString TEXT_LAYER_LANGUAGES = QStringLiteral("eng");
    std::int32_t TEXT_LAYER_TIME_OUT = 60;
};

// One row of "VpubMap.Ini".
struct FieldMap {
    QString SourceField;
    QString PublishField;
    QString DefaultValue;
};

// One row of "VpubExt.Ini".
struct FileTypeRule {
    QString FileExt;        // with its leading dot, e.g. ".DWG"
    QString ExportUtility;  // "DISTILLER" or "ZUZAVIZAR"
    QString ExportExt;      // ".PDF", ".TIF" or ".JPG"
    QString CompressType;   // kept and saved; no step of the run reads it
};

// One row of "VpubPaths.Ini": a stored Windows path that begins with `WindowsPrefix` is opened
// below `LocalFolder` on this machine.
struct PathMap {
    QString WindowsPrefix;  // "F:\DRAWINGS\" or "\\SERVER\DRAWINGS\"
    QString LocalFolder;    // "/srv/drawings/"
};

// A selection criterion: a field name in square brackets and a value in single quotes.
using SelectionRule = QString;

// Lists keep their rows in file order. Positions in the program's own terms count from 1:
// position p is element p - 1.
using FieldMapList = QList<FieldMap>;
using FileTypeList = QList<FileTypeRule>;
using SelectionList = QList<SelectionRule>;
using PathMapList = QList<PathMap>;

// The whole publisher configuration held in memory.
struct PublisherConfig {
    PublisherSettings settings;
    FieldMapList FieldMaps;
    SelectionList Selections;
    SelectionList AdditionalSelections;
    FileTypeList FileTypes;
    PathMapList PathMaps;
};

}  // namespace vpub
