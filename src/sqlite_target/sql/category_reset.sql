-- Drops and recreates the NuvokCMS category table, empty.
PRAGMA foreign_keys = off;
BEGIN TRANSACTION;

-- Table: zq_content_sort
DROP TABLE IF EXISTS zq_content_sort;
CREATE TABLE "zq_content_sort" (
  "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  "acode" TEXT(20) NOT NULL,
  "mcode" TEXT(20) NOT NULL,
  "pcode" TEXT(20) NOT NULL,
  "scode" TEXT(20) NOT NULL,
  "name" TEXT(100) NOT NULL,
  "listtpl" TEXT(50) NOT NULL,
  "contenttpl" TEXT(50) NOT NULL,
  "status" TEXT(1) NOT NULL,
  "outlink" TEXT(100) NOT NULL,
  "subname" TEXT(200) NOT NULL,
  "ico" TEXT(100) NOT NULL,
  "pic" TEXT(100) NOT NULL,
  "title" TEXT(100) NOT NULL,
  "keywords" TEXT(200) NOT NULL,
  "description" TEXT(500) NOT NULL,
  "filename" TEXT(30) NOT NULL,
  "sorting" INTEGER(10) NOT NULL,
  "create_user" TEXT(30) NOT NULL,
  "update_user" TEXT(30) NOT NULL,
  "create_time" TEXT NOT NULL,
  "update_time" TEXT NOT NULL,
  gtype TEXT(1) NOT NULL DEFAULT '4',
  gid TEXT(20) NOT NULL DEFAULT '',
  gnote TEXT(100) NOT NULL DEFAULT '',
  def1 TEXT(1000) NOT NULL DEFAULT '',
  def2 TEXT(1000) NOT NULL DEFAULT '',
  def3 TEXT(1000) NOT NULL DEFAULT ''
);

-- Indexes: zq_content_sort
DROP INDEX IF EXISTS zq_content_sort_acode;
CREATE INDEX "zq_content_sort_acode" ON "zq_content_sort" ("acode" ASC);
DROP INDEX IF EXISTS zq_content_sort_filename;
CREATE INDEX "zq_content_sort_filename" ON "zq_content_sort" ("filename" ASC);
DROP INDEX IF EXISTS zq_content_sort_mcode;
CREATE INDEX "zq_content_sort_mcode" ON "zq_content_sort" ("mcode" ASC);
DROP INDEX IF EXISTS zq_content_sort_pcode;
CREATE INDEX "zq_content_sort_pcode" ON "zq_content_sort" ("pcode" ASC);
DROP INDEX IF EXISTS zq_content_sort_scode;
CREATE UNIQUE INDEX "zq_content_sort_scode" ON "zq_content_sort" ("scode" ASC);
DROP INDEX IF EXISTS zq_content_sort_sorting;
CREATE INDEX "zq_content_sort_sorting" ON "zq_content_sort" ("sorting" ASC);

COMMIT TRANSACTION;
PRAGMA foreign_keys = on;
