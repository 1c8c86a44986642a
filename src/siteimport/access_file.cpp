/*
 * Opens an Access file through mdbtools, lists its user tables and hands their rows to a callback
 * as QVariants. The constructor opens the file and reads the catalogue, on which the other calls
 * rely. For each row the library only locates the columns in the page it holds, and valueOf then
 * converts the bytes found there, so a value must be taken before the next fetch. All reads share
 * one library handle with its page buffer and bind size. The first failure is kept in error_ and
 * makes the file count as not open.
 */
#include "siteimport/access_file.h"

// glib first: mdbtools.h includes it inside its extern "C" block, where its C++ parts fail.
#include <glib.h>
// clang-format off
#include <mdbtools.h>
// clang-format on

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "siteimport/access_values.h"

namespace vpub {

namespace {

AccessType typeOf(int mdbType) {
    switch (mdbType) {
        case MDB_BOOL:
            return AccessType::YesNo;
        case MDB_BYTE:
            return AccessType::Byte;
        case MDB_INT:
            return AccessType::Integer;
        case MDB_LONGINT:
            return AccessType::Long;
        case MDB_MONEY:
            return AccessType::Currency;
        case MDB_FLOAT:
            return AccessType::Single;
        case MDB_DOUBLE:
            return AccessType::Double;
        case MDB_DATETIME:
            return AccessType::DateTime;
        case MDB_BINARY:
            return AccessType::Binary;
        case MDB_TEXT:
            return AccessType::Text;
        case MDB_OLE:
            return AccessType::OleObject;
        case MDB_MEMO:
            return AccessType::Memo;
        case MDB_REPID:
            return AccessType::ReplicationId;
        case MDB_NUMERIC:
            return AccessType::Decimal;
        case MDB_COMPLEX:
            return AccessType::Complex;
        default:
            return AccessType::Unknown;
    }
}

// The array access checks no bounds: the columns must have been read, and i must be below
// num_cols.
MdbColumn* columnAt(MdbTableDef* table, unsigned i) {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
}

// Frees a table definition the library allocated.
struct TableDefDeleter {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using TableDef = std::unique_ptr<MdbTableDef, TableDefDeleter>;

// The library converts text into a buffer of its "bind size": it must hold the longest value.
// Stored text takes at most two bytes a character, UTF-8 at most three.
constexpr size_t kDefaultBindSize = MDB_BIND_SIZE;
size_t bindSizeFor(int storedBytes) {
    // Three times the stored bytes covers one-byte characters that each take three in UTF-8, with
    // 16 to spare: a memo of 100,000 bytes gets 300,016.
    return qMax(kDefaultBindSize, size_t(storedBytes) * 3 + 16);
}

QString libraryText(MdbHandle* mdb, int start, int type, int length, int storedBytes) {
    // The bind size belongs to the whole handle, so it is raised for this one conversion and put
    // back at once. The library allocates the text, which is freed here after the copy.
    mdb_set_bind_size(mdb, bindSizeFor(storedBytes));
    char* text = mdb_col_to_string(mdb, mdb->pg_buf, start, type, length);
    mdb_set_bind_size(mdb, kDefaultBindSize);
    const QString out = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return out;
}

// A long value (memo, OLE) records its stored length in the low three bytes of its header.
int longValueLength(MdbHandle* mdb, int start) {
    // The top byte is masked off: a header word of 0x80000123 gives 0x123, or 291 bytes.
    return int(mdb_get_int32(mdb->pg_buf, start) & 0x00FFFFFF);
}

// Works only on a column to which readRows has bound a buffer, since the library reads the field's
// header there. The block it returns is copied and then released with free(), not g_free().
QByteArray oleBytes(MdbHandle* mdb, MdbColumn* col) {
    size_t size = 0;
    void* data = mdb_ole_read_full(mdb, col, &size);
    QByteArray out(static_cast<const char*>(data), qsizetype(size));
    std::free(data);
    return out;
}

std::int64_t int64At(MdbHandle* mdb, int start) {
    // The pointer form of qFromLittleEndian reads from any address, so the value need not be
    // aligned in the page.
    return qFromLittleEndian<qint64>(mdb->pg_buf + start);
}

// The current row's value of one column; `unreadable` is set when the stored bytes name no
// value of the column's type.
QVariant valueOf(MdbHandle* mdb, MdbColumn* col, bool& unreadable) {
    // For Yes/No the length carries the value: 0 means Yes (-1), anything else No (0). This must
    // come before the test below, which would turn every Yes into a Null.
    if (col->col_type == MDB_BOOL) return qlonglong(col->cur_value_len == 0 ? -1 : 0);
    const int start = col->cur_value_start;
    const int length = col->cur_value_len;
    if (length == 0) return {};
    switch (col->col_type) {
        case MDB_BYTE:
            return qlonglong(mdb_get_byte(mdb->pg_buf, start));
        case MDB_INT:
            // The cast restores the sign: stored bytes FF FF are -1, not 65535. The 32-bit case
            // below does the same.
            return qlonglong(qint16(mdb_get_int16(mdb->pg_buf, start)));
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return qlonglong(qint32(mdb_get_int32(mdb->pg_buf, start)));
        case MDB_FLOAT:
            return singleAsDouble(mdb_get_single(mdb->pg_buf, start));
        case MDB_DOUBLE:
            return mdb_get_double(mdb->pg_buf, start);
        case MDB_MONEY:
            return currencyText(int64At(mdb, start));
        case MDB_NUMERIC: {
            std::array<unsigned char, 17> stored{};
            // A field shorter than the 17 bytes copied below is not decoded, and leaves the switch
            // to be returned as raw bytes.
            if (length < int(stored.size())) break;
            std::memcpy(stored.data(), mdb->pg_buf + start, stored.size());
            return decimalText(stored, col->col_scale);
        }
        case MDB_DATETIME: {
            const QString text = accessDateText(mdb_get_double(mdb->pg_buf, start));
            if (!text.isEmpty()) return text;
            // An empty text means the number is no date that can be written; the flag tells this
            // Null from a stored one.
            unreadable = true;
            return {};
        }
        case MDB_TEXT:
            return libraryText(mdb, start, MDB_TEXT, length, length);
        case MDB_MEMO:
            // The length in the row covers only what the row itself holds of a memo, so the buffer
            // is sized by the length in the header.
            return libraryText(mdb, start, MDB_MEMO, length, longValueLength(mdb, start));
        case MDB_OLE:
            return oleBytes(mdb, col);
        case MDB_REPID: {
            char* text = mdb_uuid_to_string(mdb->pg_buf, start);
            const QString out = QString::fromUtf8(text);
            g_free(text);
            return out;
        }
        default:
            break;
    }
    // Binary columns, types without a case above and too-short decimals come as their stored
    // bytes.
    return QByteArray(reinterpret_cast<const char*>(mdb->pg_buf + start), length);
}

}  // namespace

// Closes the database when the AccessFile goes away, including when the constructor gave up after
// opening it.
struct AccessFile::Handle {
    MdbHandle* mdb = nullptr;
    ~Handle() {
        if (mdb) mdb_close(mdb);
    }
};

QString accessTypeName(const AccessColumn& c) {
    // There is no default case, so a compiler that warns of unhandled enumerators points here when
    // a type is added.
    switch (c.type) {
        case AccessType::YesNo:
            return QStringLiteral("Yes/No");
        case AccessType::Byte:
            return QStringLiteral("Byte");
        case AccessType::Integer:
            return QStringLiteral("Integer");
        case AccessType::Long:
            return c.autoNumber ? QStringLiteral("AutoNumber") : QStringLiteral("Long Integer");
        case AccessType::Currency:
            return QStringLiteral("Currency");
        case AccessType::Single:
            return QStringLiteral("Single");
        case AccessType::Double:
            return QStringLiteral("Double");
        case AccessType::DateTime:
            return QStringLiteral("Date/Time");
        case AccessType::Binary:
            return QStringLiteral("Binary (%1)").arg(c.size);
        case AccessType::Text:
            return QStringLiteral("Text (%1)").arg(c.size);
        case AccessType::OleObject:
            return QStringLiteral("OLE Object");
        case AccessType::Memo:
            return QStringLiteral("Memo");
        case AccessType::ReplicationId:
            return QStringLiteral("Replication ID");
        case AccessType::Decimal:
            return QStringLiteral("Decimal (%1, %2)").arg(c.precision).arg(c.scale);
        case AccessType::Complex:
            return QStringLiteral("Attachment or multi-value");
        case AccessType::Unknown:
            break;
    }
    return QStringLiteral("unknown type");
}

AccessFile::AccessFile(const QString& path) : handle_(std::make_unique<Handle>()), path_(path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        error_ = path + QLatin1String(" does not exist or is not a file");
        return;
    }
    // mdb_open reports failure only as a null handle. Opening the file with Qt first gives the
    // system's reason, such as missing permission, and leaves the format as the likely cause of a
    // later failure.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        error_ = path + QLatin1String(" cannot be read: ") + probe.errorString();
        return;
    }
    handle_->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!handle_->mdb) {
        error_ = path + QLatin1String(" is not an Access database (Jet 3, Jet 4 or ACE)");
        return;
    }
    // On failure the handle stays open, so formatName still answers while isOpen is false.
    if (!mdb_read_catalog(handle_->mdb, MDB_TABLE)) {
        error_ = path + QLatin1String(": the table catalogue cannot be read");
        return;
    }
}

// Defined here, where Handle is complete, because unique_ptr needs its destructor.
AccessFile::~AccessFile() = default;

bool AccessFile::isOpen() const {
    // No method clears error_, so after one table fails to read, userTables and readRows return at
    // once.
    return handle_->mdb && error_.isEmpty();
}

QString AccessFile::formatName() const {
    if (!handle_->mdb) return {};
    switch (handle_->mdb->f->jet_version) {
        case MDB_VER_JET3:
            return QStringLiteral("Jet 3");
        case MDB_VER_JET4:
            return QStringLiteral("Jet 4");
        default:
            return QStringLiteral("ACE");
    }
}

QList<AccessTable> AccessFile::userTables() {
    QList<AccessTable> out;
    if (!isOpen()) return out;
    MdbHandle* mdb = handle_->mdb;
    // Text sizes are stored in bytes: one a character in Jet 3, two from Jet 4 on.
    const int bytesPerChar = mdb->f->jet_version == MDB_VER_JET3 ? 1 : 2;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
        TableDef def(mdb_read_table(entry));
        if (!def || !mdb_read_columns(def.get())) {
            // One unreadable definition discards the whole list, so that a caller never takes a
            // partial list for a complete one.
            error_ = QLatin1String("The definition of the table ") +
                     QString::fromUtf8(entry->object_name) + QLatin1String(" cannot be read");
            return {};
        }
        AccessTable table;
        table.name = QString::fromUtf8(def->name);
        table.storedRowCount = def->num_rows;
        bool autoNumberTaken = false;
        for (unsigned c = 0; c < def->num_cols; ++c) {
            const MdbColumn* col = columnAt(def.get(), c);
            AccessColumn column;
            column.name = QString::fromUtf8(col->name);
            column.type = typeOf(col->col_type);
            // 100 stored bytes are Text (50) in Jet 4 and Text (100) in Jet 3; other types keep
            // the size in bytes.
            column.size =
                column.type == AccessType::Text ? col->col_size / bytesPerChar : col->col_size;
            column.precision = col->col_prec;
            column.scale = col->col_scale;
            // Only the first column flagged as automatic counts as the AutoNumber, so a table has
            // at most one.
            column.autoNumber = col->is_long_auto && !autoNumberTaken;
            autoNumberTaken = autoNumberTaken || column.autoNumber;
            table.columns.append(column);
        }
        out.append(table);
    }
    return out;
}

// The columns are bound before the table is rewound and fetched. A callback that returns false
// ends the reading early, which still counts as success. The unreadable count is added to and not
// reset, so one counter can run over several tables.
bool AccessFile::readRows(const AccessTable& table,
                          const std::function<bool(const QVariantList&)>& row, qint64* unreadable) {
    if (!isOpen()) return false;
    MdbHandle* mdb = handle_->mdb;
    QByteArray name = table.name.toUtf8();
    TableDef def(mdb_read_table_by_name(mdb, name.data(), MDB_TABLE));
    if (!def || !mdb_read_columns(def.get())) {
        error_ = QLatin1String("The table ") + table.name + QLatin1String(" cannot be read");
        return false;
    }
    const unsigned columns = def->num_cols;
    // Values are read from the page after each fetch; the library only has to say where they
    // are. Yes/No and OLE columns need a buffer of their own: the library writes the value (or
    // an OLE field's header and its chunks) there.
    std::vector<int> lengths(columns);
    // Both vectors have their full size before binding, because the library keeps pointers to
    // their elements; resizing them during the fetches would leave those pointers dangling.
    std::vector<std::vector<char>> buffers(columns);
    for (unsigned c = 0; c < columns; ++c) {
        const int type = columnAt(def.get(), c)->col_type;
        if (type == MDB_BOOL) buffers[c].resize(16);
        if (type == MDB_OLE) buffers[c].resize(MDB_PGSIZE * 16);
        // The library numbers columns from 1. A null buffer makes it record where the value lies
        // without converting it.
        mdb_bind_column(def.get(), int(c) + 1, buffers[c].empty() ? nullptr : buffers[c].data(),
                        &lengths[c]);
    }
    mdb_rewind_table(def.get());
    QVariantList values;
    while (mdb_fetch_row(def.get())) {
        // The same list is filled again for each row, so a callback that keeps the values must
        // copy them.
        values.clear();
        for (unsigned c = 0; c < columns; ++c) {
            bool bad = false;
            values.append(valueOf(mdb, columnAt(def.get(), c), bad));
            if (bad && unreadable) ++*unreadable;
        }
        if (!row(values)) break;
    }
    return true;
}

}  // namespace vpub
