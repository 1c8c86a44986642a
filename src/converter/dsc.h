#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vpub::converter {

// The turns a PostScript document asks for in its structuring comments: "%%Orientation:" for
// the whole document (in the header, or in the trailer when the header says "(atend)") and
// "%%PageOrientation:" in the defaults or in a page. "Landscape" is shown turned clockwise by
// 90 degrees, every other value upright, as Ghostscript's PDF output shows them. Comments of
// documents embedded in the file count only for those documents and are passed over.
struct PageTurns {
    QList<int> pages;    // by page, in the order of the "%%Page:" comments
    int rest = 0;        // pages beyond those (a document without page comments)
    bool named = false;  // the file has an orientation comment, whatever its value
    // The pages the comments promise: "%%Pages:" (the header's, or the trailer's when the
    // header says "(atend)") when it is above 0 and as many "%%Page:" comments follow it;
    // std::nullopt when the comments say nothing or do not agree.
    std::optional<int> pageCount;

    bool any() const;
};

// Reads the comments of the file; a file that cannot be read asks for no turns and promises no
// pages.
PageTurns readPageTurns(const QString& path);

}  // namespace vpub::converter
