// numeric replies
