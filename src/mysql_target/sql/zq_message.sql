CREATE TABLE IF NOT EXISTS `zq_message` (
  `id` int(10) unsigned NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `acode` varchar(20) NOT NULL,
  `contacts` varchar(10),
  `mobile` varchar(12),
  `content` varchar(500),
  `user_ip` varchar(11) NOT NULL DEFAULT '0',
  `user_os` varchar(30) NOT NULL,
  `user_bs` varchar(30) NOT NULL,
  `recontent` varchar(500) NOT NULL,
  `status` varchar(1) NOT NULL,
  `create_user` varchar(30) NOT NULL,
  `update_user` varchar(30) NOT NULL,
  `create_time` datetime NOT NULL,
  `update_time` datetime NOT NULL,
  `uid` int(10) unsigned NOT NULL
) ENGINE=MyISAM DEFAULT CHARSET=utf8
