#pragma once
// Makes the one cover cache the cache of the file lists' cover column and
// of the picture holder of the file-info pages and the tag writer.
void InstallCoverCacheLinks();
