" Glintbox scene files.
autocmd BufNewFile,BufRead *.scn setfiletype glintbox
