# The type lookups read the one file-type table of the scanning folder.
list(APPEND media_link_deps scanning_filetypes)
