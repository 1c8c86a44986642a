#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vpub {

class MessageService;

// One NEWMAIN row in memory; fields named after the table's columns.
struct DocumentRecord {
    QString Use, Dwgno, title, drgno, FileDesc, Ext, PartNo, issue, APP, Notes;
    std::int16_t Rev = 0;
    QString Revdescription, Drawingregister, Sheetno;
    QDateTime Date, IssDate;
    QString project, drawnby, Issueby, Customer, Drgtype, Dsize;
    std::int16_t Nosheet = 0;
    QString Approved;
    std::int16_t Irev = 0;
    QString TMpos;
    bool archive = false;
    QString Scale, Location, Locationnote, online;
    QString DBSOURCE;
    QString FileName;
    double Timetaken = 0;
    QString SeedFile;
    QString Pxuser[10];
    QString Checked;
    QString Volume;
};

// The text without leading and trailing blanks (spaces only: tabs and line breaks are data).
QString trimSpaces(const QString& value);

// Trimmed of blanks (as trimSpaces); empty when the text holds a NUL character.
QString fnCleanValue(const QString& value);

// The document number without as many trailing characters as the suffix has, and then without
// one trailing separator ("-", "/", "_", "\", ".", "," or "+"). Throws std::out_of_range when the
// suffix is longer than the number.
QString fnShortDocNo(const QString& documentNumber, const QString& suffix);

// The value of one field by name (letter case ignored). An unknown name shows
// "Couldnt find value for <name>" and gives "". A record without a document number gives the
// name itself. `error` receives a failure's description (the value is then "").
QString fnGetDocValue(const QString& name, const DocumentRecord& record, MessageService& messages,
                      QString* error = nullptr);

// The "Approved", "Revdescription" and "FileName" rules applied once the row is read.
void finishDocumentRecord(DocumentRecord& record, const QString& normalisedDbSource);

// "dd-mm-yyyy" and "hh:nn:ss" forms of the record's dates and time spans.
QString documentDateText(const QDateTime& value);
QString timeSpanText(double days);

}  // namespace vpub
