-- The dictionary of the order application: customers, their orders and
-- the order lines. Its eight tables are made in the embedded database,
--   sqlite3 "$QUOLAN/data/quolan.db" < dictionary.sql
-- and read by every program and tool with QUODICT naming a location whose
-- last directory is "dict" (QUODICT=$QUOLAN/dict/): a location's tables
-- are that directory's name, "_", the table's letters and "4".
-- Running the script again makes the dictionary anew; it is one
-- transaction, so a script that fails leaves the tables as they were.
begin;

-- The objects: one row each.
drop table if exists dict_o4;
create table dict_o4 (
  rowid integer primary key,
  obj_name char(30) not null,        -- the name programs use
  obj_id int not null,               -- its number, 1 to 65535
  obj_old_id int default 0,
  obj_doc varchar(40) default '',    -- one line about it
  obj_recsize int not null,          -- the record's bytes: the sum of its fields' sizes
  obj_sec smallint default 0,        -- the security level it needs
  obj_file varchar(40) not null,     -- the file, or the table named after it
  obj_group char(8) default '',
  obj_version char(1) default '',
  obj_type char(1) not null,         -- I: a table of the database
  obj_sep char(1) default '',
  obj_filler1 char(1) default '',
  obj_date date,
  obj_time timestamp,
  obj_user char(8) default '');
create unique index dict_o4_name on dict_o4 (obj_name);
create unique index dict_o4_id on dict_o4 (obj_id desc);

-- The fields: one row each, whichever objects hold them.
drop table if exists dict_f4;
create table dict_f4 (
  rowid integer primary key,
  fld_name char(30) not null,
  fld_id int not null,
  fld_old_id int default 0,
  fld_like_id int default 0,
  fld_size int not null,             -- bytes in the record
  fld_desc int not null,             -- the type word
  fld_type char(1) not null,         -- N number, A text, D date ...
  fld_filler1 char(1) default '',
  fld_sec smallint default 0,
  fld_occurs int default 1,
  fld_doc varchar(40) default '',
  fld_col_name char(16) default '',  -- the column in a table; empty: f_ and the id
  fld_flags int default 0,
  fld_date date,
  fld_time timestamp,
  fld_user char(8) default '');
create unique index dict_f4_name on dict_f4 (fld_name);
create unique index dict_f4_id on dict_f4 (fld_id desc);
create index dict_f4_like on dict_f4 (fld_like_id);

-- The records: where each field of an object lies.
drop table if exists dict_r4;
create table dict_r4 (
  rowid integer primary key,
  obj_id int not null,
  fld_id int not null,
  rec_offset int not null);
create unique index dict_r4_offset on dict_r4 (obj_id, rec_offset);
create unique index dict_r4_field on dict_r4 (fld_id, obj_id);

-- The keys: one row per key of an object, up to eight fields each.
drop table if exists dict_k4;
create table dict_k4 (
  rowid integer primary key,
  obj_id int not null,
  index_no int not null,             -- 1 for the first key
  key_flags int default 0,           -- 0 unique, 1 duplicates allowed
  num_fields int not null,
  k_fld_id_1 int default 0, k_fld_id_2 int default 0, k_fld_id_3 int default 0, k_fld_id_4 int default 0,
  k_fld_id_5 int default 0, k_fld_id_6 int default 0, k_fld_id_7 int default 0, k_fld_id_8 int default 0,
  k_desc_flag_1 char(1) default '', k_desc_flag_2 char(1) default '', k_desc_flag_3 char(1) default '',
  k_desc_flag_4 char(1) default '', k_desc_flag_5 char(1) default '', k_desc_flag_6 char(1) default '',
  k_desc_flag_7 char(1) default '', k_desc_flag_8 char(1) default '');
create unique index dict_k4_number on dict_k4 (obj_id, index_no);
create index dict_k4_object on dict_k4 (obj_id);

-- The documentation lines of objects and fields.
drop table if exists dict_d4;
create table dict_d4 (
  rowid integer primary key,
  doc_type smallint not null,        -- 1 an object's, 2 a field's, 3 a field's validation clauses
  doc_id int not null,
  doc_line_no int not null,
  doc_line varchar(80) default '');
create unique index dict_d4_line on dict_d4 (doc_type, doc_id, doc_line_no);

-- Relations between objects, programs and the objects they use: empty
-- here (the compiler fills the last two when it is asked to, with -p).
drop table if exists dict_or4;
create table dict_or4 (
  rowid integer primary key,
  obj_id int not null,
  to_obj_id int not null,
  from_relation char(1) default '',
  to_relation char(1) default '',
  from_index_no int default 0,
  to_index_no int default 0);
create index dict_or4_object on dict_or4 (obj_id);
drop table if exists dict_pr4;
create table dict_pr4 (
  rowid integer primary key,
  prog_name char(10) not null,
  sys_name char(14) default '',
  prog_id int not null);
create unique index dict_pr4_name on dict_pr4 (sys_name, prog_name);
create unique index dict_pr4_id on dict_pr4 (prog_id);
drop table if exists dict_po4;
create table dict_po4 (
  rowid integer primary key,
  prog_id int not null,
  obj_id int not null,
  prog_flags int default 0);
create unique index dict_po4_pair on dict_po4 (prog_id, obj_id);
create index dict_po4_object on dict_po4 (obj_id);

-- The application. Type words: 0x2080 (8320) four digits, 0x20C0 (8384)
-- six, 0x2040 (8256) two, each stored as an integer; 0x20A2 (8354) five
-- digits and two decimals; a text's type word is its length.
insert into dict_o4 (obj_name, obj_id, obj_doc, obj_recsize, obj_file, obj_type) values
  ('customer',   1, 'The customers',          34, 'customer',   'I'),
  ('orders',     2, 'Their orders',           16, 'orders',     'I'),
  ('order_line', 3, 'The lines of the orders', 28, 'order_line', 'I');

insert into dict_f4 (fld_name, fld_id, fld_size, fld_desc, fld_type, fld_doc, fld_col_name) values
  ('cust_no',     1,  2, 8320, 'N', 'Customer number',     'cust_no'),
  ('cust_name',   2, 20,   20, 'A', 'Customer name',       'cust_name'),
  ('cust_town',   3, 12,   12, 'A', 'Town',                'cust_town'),
  ('order_no',    4,  4, 8384, 'N', 'Order number',        'order_no'),
  ('order_cust',  5,  2, 8320, 'N', 'Customer of the order', 'order_cust'),
  ('order_ref',   6, 10,   10, 'A', 'Customer reference',  'order_ref'),
  ('line_order',  7,  4, 8384, 'N', 'Order of the line',   'line_order'),
  ('line_seq',    8,  2, 8256, 'N', 'Line number',         'line_seq'),
  ('product',     9, 16,   16, 'A', 'Product',             'product'),
  ('qty',        10,  2, 8320, 'N', 'Quantity',            'qty'),
  ('price',      11,  4, 8354, 'N', 'Unit price',          'price');

insert into dict_r4 (obj_id, fld_id, rec_offset) values
  (1, 1, 0), (1, 2, 2), (1, 3, 22),
  (2, 4, 0), (2, 5, 4), (2, 6, 6),
  (3, 7, 0), (3, 8, 4), (3, 9, 6), (3, 10, 22), (3, 11, 24);

insert into dict_k4 (obj_id, index_no, key_flags, num_fields, k_fld_id_1, k_fld_id_2) values
  (1, 1, 0, 1, 1, 0),
  (2, 1, 0, 1, 4, 0),
  (2, 2, 0, 2, 5, 4),
  (3, 1, 0, 2, 7, 8);

insert into dict_d4 (doc_type, doc_id, doc_line_no, doc_line) values
  (1, 1, 1, 'Every customer the firm sells to, by number.'),
  (2, 11, 1, 'The price of one unit, in pounds and pence.');

commit;
