# cmake -DNM=… -DDLLTOOL=… -DIMPORT_LIB=<lib….a> -DDLL=<name.dll> -DOUTPUT=<lib….a> -P DelayImportLib.cmake
# Makes a delay-import library with every function of an import library: a program linked
# with it loads the DLL at its first call into it, not at start.
execute_process(COMMAND ${NM} ${IMPORT_LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} ${IMPORT_LIB} failed")
endif()
string(REGEX MATCHALL "[^\n]* I __imp_[A-Za-z0-9_@]+" entries "${symbols}")
set(names "")
foreach(entry ${entries})
    string(REGEX REPLACE ".* I __imp_" "" name "${entry}")
    list(APPEND names ${name})
endforeach()
list(REMOVE_DUPLICATES names)
list(JOIN names "\n" exports)
get_filename_component(dir ${OUTPUT} DIRECTORY)
set(def "${dir}/${DLL}.def")
file(WRITE ${def} "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
execute_process(COMMAND ${DLLTOOL} --input-def ${def} --output-delaylib ${OUTPUT} --dllname ${DLL}
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${DLLTOOL} failed for ${DLL}")
endif()
