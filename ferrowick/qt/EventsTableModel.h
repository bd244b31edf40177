#pragma once

#include <QAbstractTableModel>

class BrelkinDumptype;

// The rows of the events list: number, first bytes and length of each event.
// Rows are made on demand from the dump type object, so a dump of 100,000
// events costs nothing until its rows are painted.
class EventsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, HeaderColumn, LengthColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Shows rows.eventCount() rows, counted now; `rows` must stay valid
    // until the next call (null shows none).
    void setRows(BrelkinDumptype* rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    BrelkinDumptype* m_rows = nullptr;
    int m_rowCount = 0;
};
