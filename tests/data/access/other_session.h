// A second session on a database, through ODBC directly: the tests take
// locks and look at rows with it as another program would.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace quo::test {

struct other_session {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    bool ok = false;
    explicit other_session(const std::string& connection)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // The version has to be set before SQLAllocHandle can make a connection handle from this
        // environment.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        // SQLDriverConnect takes a non-const pointer, hence the copy.
        std::string c = connection;
        ok = SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(c.data()), SQL_NTS, nullptr, 0,
                                            nullptr, SQL_DRIVER_NOPROMPT));
    }
    ~other_session()
    {
        if (ok) {
            // With autocommit off, SQLDisconnect fails while a transaction is open; the rollback
            // ends it and gives up its locks.
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    bool exec(const std::string& sql)
    {
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        // Reads the result to its end; a statement without rows to fetch leaves the loop at the
        // first SQLFetch.
        if (SQL_SUCCEEDED(r))
            while (SQL_SUCCEEDED(SQLFetch(st))) {
            }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        // SQL_NO_DATA comes from an UPDATE or DELETE that matched no row, and counts as success.
        return SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    }
    // With false, later statements share one transaction until it is ended; switching back to true
    // commits it.
    void autocommit(bool on)
    {
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                          0);
    }
};

}  // namespace quo::test
