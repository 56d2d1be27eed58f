#include "mysql_target/table_resets.h"

#include <string>

#include "common/form.h"
#include "mysql_target/mysql_operations.h"
#include "mysql_target/target_connection.h"

namespace dede::mysql_target {

const std::string_view kCreateCategoryTable = R"(CREATE TABLE `zq_content_sort` (
  `id` int(10) unsigned NOT NULL AUTO_INCREMENT COMMENT '编号',
  `acode` varchar(20) NOT NULL COMMENT '区域编码',
  `mcode` varchar(20) NOT NULL COMMENT '内容模型编码',
  `pcode` varchar(20) NOT NULL COMMENT '父编码',
  `scode` varchar(20) NOT NULL COMMENT '分类编码',
  `name` varchar(100) NOT NULL COMMENT '分类名称',
  `listtpl` varchar(50) NOT NULL COMMENT '列表页模板',
  `contenttpl` varchar(50) NOT NULL COMMENT '内容页模板',
  `status` char(1) NOT NULL DEFAULT '1' COMMENT '状态',
  `outlink` varchar(100) NOT NULL COMMENT '转外链接',
  `subname` varchar(200) NOT NULL COMMENT '附加名称',
  `def1` varchar(1000) NOT NULL COMMENT '栏目描述1',
  `def2` varchar(1000) NOT NULL COMMENT '栏目描述2',
  `def3` varchar(1000) NOT NULL COMMENT '栏目描述3',
  `ico` varchar(100) NOT NULL COMMENT '分类缩略图',
  `pic` varchar(100) NOT NULL COMMENT '分类大图',
  `title` varchar(100) NOT NULL COMMENT 'seo标题',
  `keywords` varchar(200) NOT NULL COMMENT '分类关键字',
  `description` varchar(500) NOT NULL COMMENT '分类描述',
  `filename` varchar(30) NOT NULL COMMENT '自定义文件名',
  `sorting` int(10) unsigned NOT NULL DEFAULT '255' COMMENT '排序',
  `create_user` varchar(30) NOT NULL COMMENT '创建人员',
  `update_user` varchar(30) NOT NULL COMMENT '更新人员',
  `create_time` datetime NOT NULL COMMENT '创建时间',
  `update_time` datetime NOT NULL COMMENT '更新时间',
  `gtype` char(1) NOT NULL DEFAULT '4',
  `gid` varchar(20) NOT NULL DEFAULT '',
  `gnote` varchar(100) NOT NULL DEFAULT '',
  PRIMARY KEY (`id`),
  UNIQUE KEY `zq_content_sort_scode` (`scode`),
  KEY `zq_content_sort_pcode` (`pcode`),
  KEY `zq_content_sort_acode` (`acode`),
  KEY `zq_content_sort_mcode` (`mcode`),
  KEY `zq_content_sort_filename` (`filename`),
  KEY `zq_content_sort_sorting` (`sorting`)
) ENGINE=MyISAM DEFAULT CHARSET=utf8)";

const std::string_view kCreateContentTable = R"(CREATE TABLE `zq_content` (
  `id` int(10) unsigned NOT NULL AUTO_INCREMENT COMMENT '编号',
  `acode` varchar(20) NOT NULL COMMENT '区域',
  `scode` varchar(20) NOT NULL COMMENT '内容栏目',
  `subscode` varchar(20) NOT NULL COMMENT '副栏目',
  `title` varchar(100) NOT NULL COMMENT '标题',
  `titlecolor` varchar(7) NOT NULL COMMENT '标题颜色',
  `subtitle` varchar(100) NOT NULL COMMENT '副标题',
  `filename` varchar(50) NOT NULL COMMENT '自定义文件名',
  `author` varchar(30) NOT NULL COMMENT '作者',
  `source` varchar(30) NOT NULL COMMENT '来源',
  `outlink` varchar(100) NOT NULL COMMENT '外链地址',
  `date` datetime NOT NULL COMMENT '发布日期',
  `ico` varchar(100) NOT NULL COMMENT '缩略图',
  `pics` varchar(1000) NOT NULL COMMENT '多图片',
  `picstitle` varchar(1000) NOT NULL COMMENT '多图片标题',
  `content` mediumtext NOT NULL COMMENT '内容',
  `tags` varchar(500) NOT NULL COMMENT 'tag关键字',
  `enclosure` varchar(100) NOT NULL COMMENT '附件',
  `keywords` varchar(200) NOT NULL COMMENT '关键字',
  `description` varchar(500) NOT NULL COMMENT '描述',
  `sorting` int(10) unsigned NOT NULL DEFAULT '255' COMMENT '内容排序',
  `status` char(1) NOT NULL DEFAULT '1' COMMENT '状态',
  `istop` char(1) NOT NULL DEFAULT '0' COMMENT '是否置顶',
  `isrecommend` char(1) NOT NULL DEFAULT '0' COMMENT '是否推荐',
  `isheadline` char(1) NOT NULL DEFAULT '0' COMMENT '是否头条',
  `visits` int(10) unsigned NOT NULL DEFAULT '0' COMMENT '访问数',
  `likes` int(10) unsigned NOT NULL DEFAULT '0' COMMENT '点赞数',
  `oppose` int(10) unsigned NOT NULL DEFAULT '0' COMMENT '反对数',
  `create_user` varchar(30) NOT NULL COMMENT '创建人员',
  `update_user` varchar(20) NOT NULL COMMENT '更新人员',
  `create_time` datetime NOT NULL COMMENT '创建时间',
  `update_time` datetime NOT NULL COMMENT '更新时间',
  `gtype` char(1) NOT NULL DEFAULT '4',
  `gid` varchar(20) NOT NULL DEFAULT '',
  `gnote` varchar(100) NOT NULL DEFAULT '',
  PRIMARY KEY (`id`),
  UNIQUE KEY `zq_content_unique` (`sorting`,`istop`,`isrecommend`,`isheadline`,`date`,`id`),
  KEY `zq_content_scode` (`scode`),
  KEY `zq_content_subscode` (`subscode`),
  KEY `zq_content_acode` (`acode`),
  KEY `zq_content_filename` (`filename`),
  KEY `zq_content_date` (`date`),
  KEY `zq_content_sorting` (`sorting`),
  KEY `zq_content_status` (`status`)
) ENGINE=MyISAM DEFAULT CHARSET=utf8)";

namespace {

struct TableReset {
    std::string_view drop;
    std::string_view create;
    std::string_view drop_failed;
    std::string_view create_failed;
};

const TableReset kCategoryReset{"DROP TABLE IF EXISTS `zq_content_sort`;", kCreateCategoryTable,
                                "删除分类表失败，请用mysql5.5以下版本。。",
                                "创建分类表失败，请用mysql5.5以下版本。"};
const TableReset kContentReset{"DROP TABLE IF EXISTS `zq_content`;", kCreateContentTable,
                               "删除内容表失败，请用mysql5.5以下版本。",
                               "创建内容表失败，请用mysql5.5以下版本。"};

void fail(Form& form, std::string_view message) {
    form.log_prepend(std::string(message) + "执行时间：");
    form.message(message);
}

// Drop and create are two statements with nothing around them (MyISAM has no
// transactions): a create that fails after the drop leaves no table.
void reset_table(Form& form, const TableReset& reset) {
    std::optional<SourceConnection> connection = connect_target(form);
    if (!connection) return report_connect_failure(form);
    if (!exec_target(*connection, reset.drop)) return fail(form, reset.drop_failed);
    if (!exec_target(*connection, reset.create)) return fail(form, reset.create_failed);
    connection.reset();
    form.show_log();
    form.message("重置成功");
}

}  // namespace

void reset_category_table(Form& form) { reset_table(form, kCategoryReset); }
void reset_content_table(Form& form) { reset_table(form, kContentReset); }

}  // namespace dede::mysql_target
