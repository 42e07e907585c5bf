#pragma once

#include "collector/Punch.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvra::collector {

// The database failed: unreachable, locked, full, or a statement refused.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The punches table in SQLite or PostgreSQL through Qt SQL, on one connection that belongs to
// the thread that opened it. The schema is created on first use and carries its version in
// kelvra_schema; a punch is identified by its terminal and its raw text (the record's number
// is in it), so storing one twice leaves one row.
class PunchDatabase {
public:
    static constexpr int kSchemaVersion = 1;

    // "sqlite:PATH" or "postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE[?host=SOCKETDIR]".
    // Nothing is opened yet.
    explicit PunchDatabase(const std::string& url);
    ~PunchDatabase();
    PunchDatabase(const PunchDatabase&) = delete;
    PunchDatabase& operator=(const PunchDatabase&) = delete;

    // Opens the connection and creates the schema where there is none; refuses a newer one.
    void open();
    void close();
    bool isOpen() const;

    // Stores the punches in one transaction; returns, for each, whether it was new. On failure
    // nothing is stored and DatabaseError says why.
    std::vector<bool> store(const std::vector<Punch>& punches);

    // Punches by punch time (the time received for flagged ones) from `since` up to, not
    // including, `until`; each raw text in order of that time.
    void forEachPunch(const QDateTime& since, const QDateTime& until, const std::string& terminal,
                      const std::function<void(const std::string& raw)>& take);

    // Per terminal: the punches received since `since`.
    std::vector<std::pair<std::string, long long>> countsSince(const QDateTime& since);

    const std::string& description() const { return m_description; }

private:
    bool postgres() const { return m_postgres; }
    void execute(const QString& statement);
    [[noreturn]] void fail(const std::string& what, const QString& reason);

    QString m_connectionName;
    bool m_postgres = false;
    std::string m_description; // the url without its password
};

} // namespace kelvra::collector
