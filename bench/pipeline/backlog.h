#pragma once

#include <QList>
#include <QString>

namespace bench {

enum class Kind { G4, Lzw, Eps, Doc, Xls, Missing };

struct Document {
    Kind kind;
    QString number;  // DWGNO
    QString base;    // the file without its extension, as NEWMAIN stores it
    QString ext;     // ".TIF", ".EPS", ".DOC", ".XLS"
    QString path() const { return base + ext; }
};

struct BacklogCounts {
    int g4 = 110;
    int lzw = 40;
    int eps = 30;
    int doc = 8;
    int xls = 8;
    int missing = 4;
    int total() const { return g4 + lzw + eps + doc + xls + missing; }
};

// Makes the backlog's files in `folder` and returns its documents in request order, the kinds
// mixed in a fixed pseudo-random order (the missing ones have no file). Empty, with `error`
// set, when a tool failed.
QList<Document> makeBacklog(const QString& folder, const BacklogCounts& counts,
                            const QString& officeProfileUrl, QString& error);

// The documents of the given kinds, in their order.
QList<Document> ofKinds(const QList<Document>& all, std::initializer_list<Kind> kinds);

}  // namespace bench
