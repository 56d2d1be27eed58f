CREATE TABLE IF NOT EXISTS `zq_slide` (
  `id` int(10) unsigned NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `acode` varchar(20) NOT NULL,
  `gid` int(10) unsigned NOT NULL,
  `pic` varchar(100) NOT NULL,
  `link` varchar(100) NOT NULL,
  `title` varchar(50) NOT NULL,
  `subtitle` varchar(100) NOT NULL,
  `sorting` int(10) unsigned NOT NULL,
  `create_user` varchar(30) NOT NULL,
  `update_user` varchar(30) NOT NULL,
  `create_time` datetime NOT NULL,
  `update_time` datetime NOT NULL
) ENGINE=MyISAM DEFAULT CHARSET=utf8
