#include "config/file_types.h"

namespace vpub {

int fnFindFileType(const QString& extension, const FileTypeList& fileTypes) {
    int found = -1;
    for (qsizetype i = 0; i < fileTypes.size(); ++i)
        if (fileTypes[i].FileExt.compare(extension, Qt::CaseInsensitive) == 0)
            found = static_cast<int>(i + 1);
    return found;
}

}  // namespace vpub
