" Vim syntax file
" Language: Glintbox scene (the scene files glimmer renders, *.scn)

if exists('b:current_syntax')
  finish
endif

" Keywords: statement names, case-sensitive, with _ part of a word.
syntax case match
setlocal iskeyword=@,48-57,_
syntax keyword glintboxStatement eye image light_position translate material texture include options
syntax keyword glintboxStatement sphere squished_sphere textured_sphere cylinder cone
syntax keyword glintboxStatement triangle smooth_triangle textured_triangle smooth_textured_triangle
syntax keyword glintboxOption smooth bounded_shadows closed_edges contained
syntax region glintboxOptions start=/\<options\>/ end=/$/ contains=glintboxStatement,glintboxOption,glintboxBrace oneline
syntax match glintboxNumber /[-+]\=\%(\d\+\.\=\d*\|\.\d\+\)\%([eE][-+]\=\d\+\)\=/
syntax match glintboxFile /\%(\<\%(texture\|include\)\s\+{\s\+\)\@<=\S\+/
syntax match glintboxBrace /[{}<>]/
" A comment is # or /* standing alone, to the end of the line.
syntax match glintboxComment /\%(^\|\s\)\zs\%(#\|\/\*\)\%(\s.*\)\=$/

highlight default link glintboxStatement Keyword
highlight default link glintboxOption Constant
highlight default link glintboxNumber Number
highlight default link glintboxFile String
highlight default link glintboxBrace Delimiter
highlight default link glintboxComment Comment

let b:current_syntax = 'glintbox'
