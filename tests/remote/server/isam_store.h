// The test file server's indexed files (I, and D read without a key): each
// file a SQLite database of its own (its table "rows": a record's bytes and
// one sortable column per key; "info": its record length and key count).
// Each connection has its own database connection, to which the files it
// opens are attached, so that its transaction is its own and spans them all.
// Files are attached outside a transaction only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/access/am.h"

struct sqlite3;

namespace quo::testing {

class isam_store {
public:
    isam_store();
    ~isam_store();
    isam_store(const isam_store&) = delete;
    isam_store& operator=(const isam_store&) = delete;

    // Every operation gives 0 (open: the file number) or -1 with the error
    // in error(); records are reclen bytes.
    // path: the file in the file system.
    int open(const std::string& path, int reclen, const std::vector<key_desc>& keys, bool create);
    void close(int file);
    int start(int file, uint32_t flags, int keyno, const uint8_t* key_value);
    int read(int file, uint32_t flags, int keyno, const uint8_t* key_value, uint8_t* record);
    int reread(int file, uint8_t* record);
    int write(int file, const uint8_t* record);
    // The record's listed pairs (offset, length) replace the current one's;
    // none: the whole record.
    int rewrite(int file, const uint8_t* record, const std::vector<std::pair<int, int>>& listed);
    int remove(int file);
    int position(int file, int64_t& id);
    int go_to(int file, int64_t id, uint8_t* record);
    int set_position(int file, int64_t id);
    int info(int file, int keyno, am_info_rec& info, key_desc& key);
    int erase(const std::string& path);
    int exists(const std::string& path);
    int begin();
    int commit();
    int rollback();
    bool in_transaction() const { return transaction_; }
    int error() const { return error_; }

private:
    struct file;
    file* file_at(int n);
    std::string schema_of(const std::string& path, bool attach);
    int fail(int error);
    int run(const std::string& sql);
    int end_transaction(const char* how);
    int load_row(file& f, int64_t id, uint8_t* record);
    std::vector<uint8_t> sort_key(const file& f, int keyno, const uint8_t* record) const;
    std::vector<uint8_t> sort_key_of_value(const file& f, int keyno, const uint8_t* value) const;
    int step_from(file& f, int keyno, bool forward, uint8_t* record);
    bool unique_clash(file& f, const uint8_t* record, int64_t self);

    sqlite3* db_ = nullptr;
    std::vector<file*> files_;
    std::vector<std::string> attached_;  // the path of schema f<i>
    bool transaction_ = false;
    int error_ = 0;
};

}  // namespace quo::testing
