-- Drops and recreates the NuvokCMS content table, empty.
PRAGMA foreign_keys = off;
BEGIN TRANSACTION;

-- Table: zq_content
DROP TABLE IF EXISTS zq_content;
CREATE TABLE "zq_content" (
  "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  "acode" TEXT(20) NOT NULL,
  "scode" TEXT(20) NOT NULL,
  "subscode" TEXT(20) NOT NULL,
  "title" TEXT(100) NOT NULL,
  "titlecolor" TEXT(7) NOT NULL,
  "subtitle" TEXT(100) NOT NULL,
  "filename" TEXT(50) NOT NULL,
  "author" TEXT(30) NOT NULL,
  "source" TEXT(30) NOT NULL,
  "outlink" TEXT(100) NOT NULL,
  "date" TEXT NOT NULL,
  "ico" TEXT(100) NOT NULL,
  "pics" TEXT(1000) NOT NULL,
  "content" TEXT NOT NULL,
  "tags" TEXT(500) NOT NULL,
  "enclosure" TEXT(100) NOT NULL,
  "keywords" TEXT(200) NOT NULL,
  "description" TEXT(500) NOT NULL,
  "sorting" INTEGER(10) NOT NULL,
  "status" TEXT(1) NOT NULL,
  "istop" TEXT(1) NOT NULL,
  "isrecommend" TEXT(1) NOT NULL,
  "isheadline" TEXT(1) NOT NULL,
  "visits" INTEGER(10) NOT NULL,
  "likes" INTEGER(10) NOT NULL,
  "oppose" INTEGER(10) NOT NULL,
  "create_user" TEXT(30) NOT NULL,
  "update_user" TEXT(20) NOT NULL,
  "create_time" TEXT NOT NULL,
  "update_time" TEXT NOT NULL,
  gtype TEXT(1) NOT NULL DEFAULT '4',
  gid TEXT(20) NOT NULL DEFAULT '',
  gnote TEXT(100) NOT NULL DEFAULT '',
  picstitle TEXT(1000) NOT NULL DEFAULT ''
);

-- Indexes: zq_content
DROP INDEX IF EXISTS zq_content_acode;
CREATE INDEX "zq_content_acode" ON "zq_content" ("acode" ASC);
DROP INDEX IF EXISTS zq_content_date;
CREATE INDEX "zq_content_date" ON "zq_content" ("date" ASC);
DROP INDEX IF EXISTS zq_content_filename;
CREATE INDEX "zq_content_filename" ON "zq_content" ("filename" ASC);
DROP INDEX IF EXISTS zq_content_scode;
CREATE INDEX "zq_content_scode" ON "zq_content" ("scode" ASC);
DROP INDEX IF EXISTS zq_content_sorting;
CREATE INDEX "zq_content_sorting" ON "zq_content" ("sorting" ASC);
DROP INDEX IF EXISTS zq_content_status;
CREATE INDEX "zq_content_status" ON "zq_content" ("status" ASC);
DROP INDEX IF EXISTS zq_content_subscode;
CREATE INDEX "zq_content_subscode" ON "zq_content" ("subscode" ASC);
DROP INDEX IF EXISTS zq_content_unique;
CREATE UNIQUE INDEX zq_content_unique on zq_content (`sorting`, `istop`, `isrecommend`, `isheadline`, `date`, `id`);

COMMIT TRANSACTION;
PRAGMA foreign_keys = on;
