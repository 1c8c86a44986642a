#include "database/row_source.h"

namespace vpub::detail {

namespace {

// Text makes locators comparable across statements: 7 read as int and 7 read as long long give the
// same key.
QString locatorKey(const QVariant& v) {
    return v.toString();
}

[[noreturn]] void rowGone(const QString& table) {
    throw DbError(DbErrorKind::General,
                  QStringLiteral("The row of '%1' cannot be found again: another program may have "
                                 "changed or deleted it")
                      .arg(table));
}

}  // namespace

// The order of columns_ fixes the indexes that valueAt() and setValue() take. Requested names are
// matched without regard to case and replaced by the table's own entries. With readRows false no
// row is fetched.
UpdatableSource::UpdatableSource(std::shared_ptr<Session> session, Query query, bool readRows)
    : session_(std::move(session)), query_(std::move(query)) {
    const QList<ColumnInfo>& all = session_->columns(query_.table);
    if (query_.columns.isEmpty()) {
        columns_ = all;
    } else {
        for (const QString& name : query_.columns) {
            auto it = std::find_if(all.begin(), all.end(), [&](const ColumnInfo& c) {
                return c.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (it == all.end())
                throw DbError(DbErrorKind::ColumnNotFound,
                              QStringLiteral("The column '%1' does not exist in '%2'")
                                  .arg(name, query_.table));
            columns_.append(*it);
        }
    }
    locator_ = session_->backend().locator(*session_, query_.table);
    if (locator_.expression.isEmpty())
        throw DbError(DbErrorKind::Unsupported,
                      QStringLiteral("The table '%1' has no primary key: its rows cannot be "
                                     "changed through this connection")
                          .arg(query_.table));
    // Paging by "greater than the last locator" works only if the rows are walked in locator
    // order, so a requested order forces the snapshot.
    keyset_ = !locator_.pageable || !query_.orderBy.isEmpty();
    if (readRows) loadFirstPage();
}

QStringList UpdatableSource::columnNames() const {
    QStringList out;
    for (const ColumnInfo& c : columns_) out.append(c.name);
    return out;
}

// The parentheses keep an OR in the query's filter together: without them, "a = 1 OR b = 2" joined
// to "rowid > ?" would apply the second condition to b alone. The extra condition comes last, so
// its value is bound last.
QString UpdatableSource::combinedWhere(const QString& extra) const {
    if (query_.where.isEmpty()) return extra;
    if (extra.isEmpty()) return query_.where;
    return QLatin1Char('(') + query_.where + QLatin1String(") AND ") + extra;
}

void UpdatableSource::requireOpen() const {
    session_->requireOpen();
}

QList<UpdatableSource::Row> UpdatableSource::fetch(const QString& where, const QVariantList& bound,
                                                   const QString& orderBy, int limit) {
    Backend& b = session_->backend();
    const bool versioned = !locator_.version.isEmpty();
    const PageQuery page{query_.table, columnNames(), where, orderBy, false, limit, versioned};
    KeptQuery q = session_->runKept(b.pageSql(page, locator_), bound);
    QList<Row> rows;
    lastRawCount_ = 0;
    // The result holds the locator, then the row version if there is one, then the columns.
    const int first = versioned ? 2 : 1;
    while (q->next()) {
        Row r{q->value(0), {}, false, versioned ? q->value(1) : QVariant()};
        // Both are noted before the filter below. A page with skipped rows must still count as
        // full, and the next page must start after the last row read, not the last one kept.
        ++lastRawCount_;
        lastLocator_ = r.locator;
        // Rows added through this source were already shown as the appended row, so the walk does
        // not show them a second time.
        if (appendedLocators_.contains(locatorKey(r.locator))) continue;
        for (int i = 0; i < columns_.size(); ++i)
            r.values.append(q->isNull(i + first) ? QVariant() : q->value(i + first));
        rows.append(r);
    }
    return rows;
}

void UpdatableSource::loadFirstPage() {
    if (keyset_) {
        // The locator as last sort term gives rows with equal sort values a fixed order.
        QString order = query_.orderBy.isEmpty()
                            ? locator_.expression
                            : query_.orderBy + QLatin1String(", ") + locator_.expression;
        Backend& b = session_->backend();
        // No columns are named, so only locators are read; a limit of 0 means no limit.
        const PageQuery keys{query_.table, {}, query_.where, order, false, 0};
        KeptQuery q = session_->runKept(b.pageSql(keys, locator_), query_.bound);
        while (q->next()) keys_.append(q->value(0));
        q.release();
        loadKeysetPage(0);
        return;
    }
    page_ = fetch(query_.where, query_.bound, locator_.expression, kPageSize);
    // Fewer rows than asked for means that the table has been read to its end.
    lastPage_ = lastRawCount_ < kPageSize;
    pos_ = 0;
    atEnd_ = page_.isEmpty();
    if (atEnd_ && !lastPage_) atEnd_ = !loadNextPage();
}

// The next page after the last row of the current one; false when there is none.
bool UpdatableSource::loadNextPage() {
    if (keyset_) {
        const qsizetype next = keyPos_ + kPageSize;
        if (next >= keys_.size()) return false;
        loadKeysetPage(next);
        return !atEnd_;
    }
    // Repeats while a full page held nothing but skipped rows. If the last locator read was 120,
    // the next page asks for those above 120.
    while (!lastPage_) {
        QVariantList bound = query_.bound;
        bound.append(lastLocator_);
        page_ = fetch(combinedWhere(locator_.expression + QLatin1String(" > ") + locator_.paramSql),
                      bound, locator_.expression, kPageSize);
        lastPage_ = lastRawCount_ < kPageSize;
        pos_ = 0;
        if (!page_.isEmpty()) return true;
    }
    return false;
}

// firstKey is an index into keys_, not a locator. With 250 keys and a page size of 100, firstKey
// 200 leaves n = 50.
void UpdatableSource::loadKeysetPage(qsizetype firstKey) {
    keyPos_ = firstKey;
    page_.clear();
    pos_ = 0;
    const qsizetype n = std::min<qsizetype>(kPageSize, keys_.size() - firstKey);
    if (n <= 0) {
        atEnd_ = true;
        return;
    }
    QStringList marks;
    QVariantList bound;
    for (qsizetype i = 0; i < n; ++i) {
        marks.append(locator_.paramSql);
        bound.append(keys_[firstKey + i]);
    }
    const QString where = locator_.expression + QLatin1String(" IN (") +
                          marks.join(QLatin1String(", ")) + QLatin1Char(')');
    // The query's own filter is not repeated, so a row that has stopped matching since the
    // snapshot is still shown. No order is asked for, because the loop below restores it by key.
    const QList<Row> rows = fetch(where, bound, QString(), 0);
    QHash<QString, Row> byKey;
    for (const Row& r : rows) byKey.insert(locatorKey(r.locator), r);
    // Keep the snapshot's order; rows deleted since the snapshot are left out.
    for (qsizetype i = 0; i < n; ++i) {
        auto it = byKey.find(locatorKey(keys_[firstKey + i]));
        if (it != byKey.end()) page_.append(*it);
    }
    // If all rows of this page are gone, the walk goes on to later pages and ends only when none
    // of them has a row.
    atEnd_ = page_.isEmpty() && !loadNextPage();
}

bool UpdatableSource::eof() const {
    return atEnd_ && !appended_ && !revisited_;
}

UpdatableSource::Row* UpdatableSource::currentRow() {
    if (revisited_) return &*revisited_;
    if (appended_) return &*appended_;
    if (atEnd_ || pos_ >= page_.size()) return nullptr;
    return &page_[pos_];
}

const UpdatableSource::Row* UpdatableSource::currentRow() const {
    return const_cast<UpdatableSource*>(this)->currentRow();
}

void UpdatableSource::advance() {
    if (++pos_ < page_.size()) return;
    atEnd_ = !loadNextPage();
}

void UpdatableSource::moveNext() {
    requireOpen();
    if (edit_ != Edit::None) update();
    revisited_.reset();
    if (appended_) {
        // Back to the walk where it was before the append.
        appended_.reset();
        return;
    }
    if (atEnd_) throwNoCurrentRow();
    advance();
}

void UpdatableSource::moveLast() {
    requireOpen();
    if (edit_ != Edit::None) update();
    appended_.reset();
    revisited_.reset();
    if (atEnd_) return;
    if (keyset_) {
        const qsizetype lastStart = ((keys_.size() - 1) / kPageSize) * kPageSize;
        if (lastStart != keyPos_) loadKeysetPage(lastStart);
    } else {
        while (!lastPage_) {
            const QList<Row> keep = page_;
            if (!loadNextPage()) {
                page_ = keep;
                break;
            }
        }
    }
    pos_ = page_.size() - 1;
    atEnd_ = page_.isEmpty();
}

// With a snapshot no statement is needed: 250 keys, 2 added and 1 deleted give 251. Otherwise the
// count is read once, and insertRow() and deleteCurrent() then keep it in step.
int UpdatableSource::recordCount() {
    requireOpen();
    if (keyset_)
        return static_cast<int>(keys_.size()) + static_cast<int>(appendedLocators_.size()) -
               deleted_;
    if (!count_) {
        QString sql =
            QLatin1String("SELECT COUNT(*) FROM ") + session_->backend().quote(query_.table);
        if (!query_.where.isEmpty()) sql += QLatin1String(" WHERE ") + query_.where;
        KeptQuery q = session_->runKept(sql, query_.bound);
        count_ = q->next() ? q->value(0).toInt() : 0;
    }
    return *count_;
}

QVariant UpdatableSource::valueAt(int index) const {
    requireOpen();
    // While a row is being added only its own values count; a column not yet set gives an invalid
    // value, not that of the row underneath.
    if (edit_ == Edit::Adding) return changes_.value(index);
    const Row* r = currentRow();
    if (!r || r->deleted) throwNoCurrentRow();
    if (changes_.contains(index)) return changes_.value(index);
    // Rows keep values as stored; they are converted when asked for (most never are).
    const QVariant stored = r->values.value(index);
    if (!stored.isValid()) return stored;
    return session_->backend().fromStored(stored, columns_[index].type);
}

void UpdatableSource::setValue(int index, const QVariant& value) {
    requireOpen();
    const ColumnInfo& c = columns_[index];
    if (edit_ != Edit::Adding) {
        const Row* r = currentRow();
        if (!r || r->deleted) throwNoCurrentRow();
    }
    // The check comes before the value is stored, so a refused one leaves an earlier pending value
    // in place. A column of size 50 refuses 51 characters; nulls and long text columns are not
    // measured.
    if (isTextType(c.type) && c.definedSize > 0 && c.definedSize < kLongTextSize &&
        !value.isNull() && value.toString().size() > c.definedSize)
        throw DbError(DbErrorKind::ValueTooLong,
                      QStringLiteral("The value for '%1' is longer than the column's size of %2")
                          .arg(c.name)
                          .arg(c.definedSize));
    changes_.insert(index, coerceForColumn(value, c.type));
    // Adding must not turn into Changing, or update() would overwrite the current row instead of
    // inserting one.
    if (edit_ == Edit::None) edit_ = Edit::Changing;
}

void UpdatableSource::addNew() {
    requireOpen();
    if (edit_ != Edit::None) update();
    revisited_.reset();
    changes_.clear();
    edit_ = Edit::Adding;
}

void UpdatableSource::cancelUpdate() {
    changes_.clear();
    edit_ = Edit::None;
}

// If the statement throws, changes_ and edit_ are kept, so the caller can correct a value and try
// again or call cancelUpdate().
void UpdatableSource::update() {
    requireOpen();
    if (edit_ == Edit::Adding)
        insertRow();
    else if (edit_ == Edit::Changing)
        updateRow();
    changes_.clear();
    edit_ = Edit::None;
}

void UpdatableSource::insertRow() {
    Backend& b = session_->backend();
    QStringList names;
    QVariantList bound;
    // One loop fills both lists, so each placeholder meets its own column. Columns never set are
    // not named and take the table's defaults.
    for (auto it = changes_.cbegin(); it != changes_.cend(); ++it) {
        names.append(columns_[it.key()].name);
        bound.append(b.toBound(it.value(), columns_[it.key()].type));
    }
    KeptQuery q = session_->runKept(b.insertSql(query_.table, names, locator_), bound);
    // Must be read while the insert's query is still held.
    const QVariant locator = b.insertedLocator(*q);
    q.release();
    Row row{locator, {}, false, QVariant()};
    QList<Row> reread;
    if (locator.isValid() && !locator.isNull()) {
        // fetch() overwrites these two, and the walk would otherwise page on from the new row.
        const int rawCount = lastRawCount_;
        const QVariant lastLocator = lastLocator_;
        // Reading the row back brings in defaults and generated keys. The query's filter is left
        // out, so the row is found even if it does not match.
        reread = fetch(locator_.expression + QLatin1String(" = ") + locator_.paramSql, {locator},
                       QString(), 0);
        lastRawCount_ = rawCount;
        lastLocator_ = lastLocator;
    }
    if (!reread.isEmpty()) {
        row = reread.first();
    } else {
        for (int i = 0; i < columns_.size(); ++i) row.values.append(changes_.value(i));
    }
    appended_ = row;
    // Only after the read above, as fetch() skips the locators in this set.
    appendedLocators_.insert(locatorKey(row.locator));
    if (count_) ++*count_;
}

void UpdatableSource::updateRow() {
    Row* r = currentRow();
    if (!r || r->deleted) throwNoCurrentRow();
    if (changes_.isEmpty()) return;
    Backend& b = session_->backend();
    QStringList names;
    QVariantList bound;
    for (auto it = changes_.cbegin(); it != changes_.cend(); ++it) {
        names.append(columns_[it.key()].name);
        bound.append(b.toBound(it.value(), columns_[it.key()].type));
    }
    // The locator's placeholder stands at the end of the statement, after the new values.
    bound.append(r->locator);
    KeptQuery q = session_->runKept(b.updateSql(query_.table, names, locator_), bound);
    // Where an update gives the row a new locator, the statement returns it as a result row, and
    // no row means that nothing matched. Otherwise the affected count tells.
    if (locator_.changesOnUpdate) {
        if (!q->next()) rowGone(query_.table);
        r->locator = q->value(0);
    } else if (q->numRowsAffected() == 0) {
        rowGone(query_.table);
    }
    q.release();
    // The page keeps values in stored form, so the bound form goes in and valueAt() converts it
    // like a value read from the table.
    for (auto it = changes_.cbegin(); it != changes_.cend(); ++it)
        r->values[it.key()] = b.toBound(it.value(), columns_[it.key()].type);
}

// Drops pending edits and reads the current row again. The query's filter applies too, so a row
// that no longer matches it is reported as Gone, just like a deleted one.
RowState UpdatableSource::resync() {
    requireOpen();
    cancelUpdate();
    Row* r = currentRow();
    if (!r || r->deleted) throwNoCurrentRow();
    QVariantList bound = query_.bound;
    bound.append(r->locator);
    // A read of one row must not move where the walk pages on from.
    const int rawCount = lastRawCount_;
    const QVariant lastLocator = lastLocator_;
    const QList<Row> fresh =
        fetch(combinedWhere(locator_.expression + QLatin1String(" = ") + locator_.paramSql), bound,
              QString(), 0);
    lastRawCount_ = rawCount;
    lastLocator_ = lastLocator;
    if (fresh.isEmpty()) {
        r->deleted = true;
        return RowState::Gone;
    }
    const Row& now = fresh.first();
    // Without a row version, a change that wrote the same values again passes unseen.
    const bool changed = r->version.isValid() ? now.version != r->version : now.values != r->values;
    r->values = now.values;
    r->version = now.version;
    return changed ? RowState::Changed : RowState::Unchanged;
}

std::shared_ptr<const RowMark> UpdatableSource::bookmark() const {
    requireOpen();
    const Row* r = currentRow();
    if (!r || r->deleted) throwNoCurrentRow();
    return std::make_shared<const RowMark>(RowMark{r->locator, r->values, r->version});
}

void UpdatableSource::moveTo(const RowMark& row) {
    requireOpen();
    if (edit_ != Edit::None) update();
    revisited_ = Row{row.locator, row.values, false, row.version};
}

void UpdatableSource::returnToWalk() {
    requireOpen();
    if (edit_ != Edit::None) update();
    revisited_.reset();
}

// During an addNew() this only abandons the new row; nothing is deleted from the table.
void UpdatableSource::deleteCurrent() {
    requireOpen();
    if (edit_ == Edit::Adding) {
        cancelUpdate();
        return;
    }
    changes_.clear();
    edit_ = Edit::None;
    Row* r = currentRow();
    if (!r || r->deleted) throwNoCurrentRow();
    Backend& b = session_->backend();
    const QString sql = QLatin1String("DELETE FROM ") + b.quote(query_.table) +
                        QLatin1String(" WHERE ") + locator_.expression + QLatin1String(" = ") +
                        locator_.paramSql;
    KeptQuery q = session_->runKept(sql, {r->locator});
    const int n = q->numRowsAffected();
    q.release();
    if (n == 0) rowGone(query_.table);
    // The row keeps its place in the page so that positions stay valid; reading it throws until
    // the next move.
    r->deleted = true;
    ++deleted_;
    if (count_) --*count_;
}

}  // namespace vpub::detail
