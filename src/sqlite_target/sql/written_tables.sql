-- The NuvokCMS tables the whole-site run writes besides the category and
-- content tables, made where they are missing (an empty file); a fresh start
-- leaves them as they are.
CREATE TABLE IF NOT EXISTS "zq_link" (
  "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  "acode" TEXT(20) NOT NULL,
  "gid" INTEGER NOT NULL,
  "name" TEXT(50) NOT NULL,
  "link" TEXT(100) NOT NULL,
  "logo" TEXT(100) NOT NULL,
  "sorting" INTEGER NOT NULL,
  "create_user" TEXT(30) NOT NULL,
  "update_user" TEXT(30) NOT NULL,
  "create_time" TEXT NOT NULL,
  "update_time" TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS "zq_site" (
  "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  "acode" TEXT(20) NOT NULL,
  "title" TEXT(100) NOT NULL,
  "subtitle" TEXT(200) NOT NULL,
  "domain" TEXT(50) NOT NULL,
  "logo" TEXT(100) NOT NULL,
  "keywords" TEXT(200) NOT NULL,
  "description" TEXT(500) NOT NULL,
  "icp" TEXT(30) NOT NULL,
  "theme" TEXT(30) NOT NULL,
  "statistical" TEXT(500) NOT NULL,
  "copyright" TEXT(200) NOT NULL
);
