/*
 * Feeds the events table from a dump type that it does not own. setRows stores the pointer with a
 * row count, and the view then fetches its cells through data. The count is a snapshot, so setRows
 * has to be called again when events come or go, and with null before the dump type is destroyed.
 */
#include "ferrowick/qt/EventsTableModel.h"

#include "dumps/BrelkinDumptype.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/dialog_layout.h"

void EventsTableModel::setRows(BrelkinDumptype* rows)
{
    // The reset encloses both assignments, so views drop their old indexes and read pointer and
    // count as a pair.
    beginResetModel();
    m_rows = rows;
    m_rowCount = rows ? static_cast<int>(rows->eventCount()) : 0;
    endResetModel();
}

int EventsTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children; answering m_rowCount for them would let a tree view nest the table
    // inside itself.
    return parent.isValid() ? 0 : m_rowCount;
}

int EventsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EventsTableModel::data(const QModelIndex& index, int role) const
{
    if (!m_rows || !index.isValid() || index.row() >= m_rowCount)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (index.column()) {
    case NumberColumn: return QString::number(index.row());
    case HeaderColumn: {
        const std::string_view header = m_rows->eventHeader(row, ferrowick::kHeaderColumnBytes);
        return QString::fromLatin1(header.data(), static_cast<qsizetype>(header.size()));
    }
    case LengthColumn: return QString::number(m_rows->eventLength(row));
    default: return {};
    }
}

QVariant EventsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(ferrowick::kEventsColumnTitles[section]);
}
