CREATE TABLE IF NOT EXISTS `zq_site` (
  `id` int(10) unsigned NOT NULL AUTO_INCREMENT,
  `acode` varchar(20) NOT NULL,
  `title` varchar(100) NOT NULL,
  `subtitle` varchar(200) NOT NULL,
  `domain` varchar(50) NOT NULL,
  `logo` varchar(100) NOT NULL,
  `keywords` varchar(200) NOT NULL,
  `description` varchar(500) NOT NULL,
  `icp` varchar(30) NOT NULL,
  `theme` varchar(30) NOT NULL,
  `statistical` varchar(500) NOT NULL,
  `copyright` varchar(200) NOT NULL,
  PRIMARY KEY (`id`)
) ENGINE=MyISAM DEFAULT CHARSET=utf8
